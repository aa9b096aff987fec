// Loading of the rewards' authored data: the daily table and the wheel.
#include <fstream>

#include "game/rewards/DailyRewardTable.h"
#include "game/rewards/SpinWheelSetup.h"
#include "platform/engine/Random.h"
#include "platform/vehicle/DataReader.h"

namespace Vex::Plugins {
namespace {

// Both failures leave as af::DataError: an unreadable file is named by the path given, a malformed
// one by its file name.
nlohmann::json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw af::DataError(file.string() + ": cannot be read");
    try {
        return nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw af::DataError(file.filename().string() + ": not JSON: " + e.what());
    }
}

int WholeAt(const nlohmann::json& node, const std::string& where, int lo, int hi) {
    if (!node.is_number_integer() || node.get<long long>() < lo || node.get<long long>() > hi)
        throw af::DataError(where + ": expected a whole number from " + std::to_string(lo) + " to " +
                            std::to_string(hi));
    return node.get<int>();
}

RewardSpin::AnimationCurve Curve(const nlohmann::json& node, const std::string& where) {
    if (!node.is_array() || node.empty()) throw af::DataError(where + ": expected a non-empty list of keys");
    std::vector<RewardSpin::Keyframe> keys;
    for (size_t i = 0; i < node.size(); ++i) {
        af::DataReader key(node[i], where + "[" + std::to_string(i) + "]");
        key.OnlyKeys({"time", "value", "inTangent", "outTangent"});
        keys.push_back({key.Number("time", 0, 1), key.Number("value", -10, 10),
                        key.OptionalNumber("inTangent", 0, -100, 100), key.OptionalNumber("outTangent", 0, -100, 100)});
        if (i > 0 && !(keys[i].time > keys[i - 1].time)) key.Fail("time", "a time after the previous key's");
    }
    return RewardSpin::AnimationCurve(std::move(keys));
}

} // namespace

DailyReward::DailyRewardTable DailyReward::DailyRewardTable::Load(const std::filesystem::path& file) {
    const nlohmann::json doc = ReadJson(file);
    const std::string name = file.filename().string();
    af::DataReader root(doc, name);
    root.OnlyKeys({"dailyRewardWeek"});
    const nlohmann::json& week = root.Array("dailyRewardWeek");
    if (week.size() != static_cast<size_t>(Days))
        root.Fail("dailyRewardWeek", "exactly " + std::to_string(Days) + " amounts, one per day of the streak");
    DailyRewardTable table;
    // The table starts with its default week; without the clear the seven loaded amounts would
    // follow the defaults and make fourteen.
    table.dailyRewardWeek.clear();
    for (size_t i = 0; i < week.size(); ++i)
        table.dailyRewardWeek.push_back(WholeAt(week[i], root.Key("dailyRewardWeek") + "[" + std::to_string(i) + "]", 0, 100000));
    return table;
}

// Reads the wheel's settings and checks related fields against one another, so that later code can
// count on a chance to draw, an ordered duration range and a curve to pick. Sectors keep their
// order in the file, as their index is what GetRandItem returns and GetReward takes.
RewardSpin::SpinWheelData RewardSpin::SpinWheelData::Load(const std::filesystem::path& file) {
    const nlohmann::json doc = ReadJson(file);
    af::DataReader root(doc, file.filename().string());
    root.OnlyKeys({"rewardsList", "useChances", "speed", "spinDurationMin", "spinDurationMax", "useRandom",
                   "animationCurve", "animationCurves", "animationCurveSound", "formatTitle", "delayCheck"});
    SpinWheelData data;
    SpinWheelSetup& s = data.setup;
    const nlohmann::json& sectors = root.Array("rewardsList");
    if (sectors.size() > 36) root.Fail("rewardsList", "at most 36 sectors");
    long long total = 0;
    for (size_t i = 0; i < sectors.size(); ++i) {
        af::DataReader item(sectors[i], root.Key("rewardsList") + "[" + std::to_string(i) + "]");
        item.OnlyKeys({"count", "chance"});
        s.rewardsList.push_back({item.Integer("count", 0, 1000000), item.Integer("chance", 0, 1000000)});
        total += s.rewardsList.back().chance;
    }
    s.useChances = root.Flag("useChances");
    // A chance of 0 is fine for single sectors, and for all of them while useChances is off,
    // because GetRandItem then ignores chances.
    if (s.useChances && total <= 0) root.Fail("rewardsList", "at least one sector with a chance above 0 (useChances is on)");
    s.speed = root.Integer("speed", 1, 20);
    s.spinDurationMin = root.Integer("spinDurationMin", 1, 10);
    s.spinDurationMax = root.Integer("spinDurationMax", 1, 11);
    if (s.spinDurationMax < s.spinDurationMin) root.Fail("spinDurationMax", "at least spinDurationMin");
    data.useRandom = root.Flag("useRandom");
    data.animationCurve = Curve(doc.at("animationCurve"), root.Key("animationCurve"));
    if (root.Has("animationCurves")) {
        const nlohmann::json& curves = root.Array("animationCurves");
        for (size_t i = 0; i < curves.size(); ++i)
            data.animationCurves.push_back(Curve(curves[i], root.Key("animationCurves") + "[" + std::to_string(i) + "]"));
    }
    // The list is optional in the file, so it may still be empty here; random picking needs at
    // least one curve.
    if (data.useRandom && data.animationCurves.empty()) root.Fail("animationCurves", "curves to pick from (useRandom is on)");
    data.animationCurveSound = root.Has("animationCurveSound") ? Curve(doc.at("animationCurveSound"), root.Key("animationCurveSound"))
                                                               : AnimationCurve::Linear(1, 1);
    const nlohmann::json& titles = root.Array("formatTitle");
    if (titles.size() != 2) root.Fail("formatTitle", "two title formats");
    for (size_t i = 0; i < 2; ++i) {
        if (!titles[i].is_string()) throw af::DataError(root.Key("formatTitle") + "[" + std::to_string(i) + "]: expected a text");
        data.formatTitle[i] = titles[i].get<std::string>();
    }
    data.delayCheck = root.OptionalNumber("delayCheck", 1, 0.05f, 60);
    return data;
}

// Negative chances count as 0, the same rule GetRandItem applies in its walk, so the sum and the
// walk agree. Adding in 64 bits and capping at INT32_MAX keeps the result within int.
int RewardSpin::SpinWheelSetup::GetTotalChanceSum() const {
    long long sum = 0;
    for (const RewardItem& item : rewardsList) sum += std::max(item.chance, 0);
    return static_cast<int>(std::min<long long>(sum, INT32_MAX));
}

// An id out of range takes the nearest sector: with 8 sectors, -1 gives the first and 9 the last.
// The empty list returns early because the upper limit would be -1.
int RewardSpin::SpinWheelSetup::GetReward(int id) const {
    if (rewardsList.empty()) return 0;
    return rewardsList[static_cast<size_t>(std::clamp(id, 0, static_cast<int>(rewardsList.size()) - 1))].count;
}

// With useChances on, each sector owns a stretch of the total as long as its chance. With chances
// 10, 0 and 30 the total is 40: r = 9 gives sector 0, r = 10 gives sector 2, and sector 1 has an
// empty stretch that no r can hit.
int RewardSpin::SpinWheelSetup::GetRandItem(af::Random& random) const {
    const int n = static_cast<int>(rewardsList.size());
    if (!useChances) return n > 0 ? random.Range(0, n) : 0;
    const int total = GetTotalChanceSum();
    if (total <= 0) return 0;  // nothing to draw from: an authoring fault the loader refuses
    const int r = random.Range(0, total);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        const int chance = std::max(rewardsList[static_cast<size_t>(i)].chance, 0);
        if (sum <= r && r < sum + chance) return i;
        sum += chance;
    }
    return 0;
}

} // namespace Vex::Plugins
