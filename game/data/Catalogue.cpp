/*
 * Turns the catalogue's JSON into a PlayerData and refuses it when a rule is broken. Load parses
 * the file and hands it to FromJson, which decodes the record, runs CheckInvariants and throws one
 * CatalogueError listing the problems found. CheckInvariants starts from CheckProgress, which can
 * also be called alone for the parts a save file carries. CheckMapKeys is a separate step, since
 * it needs the list of existing maps from its caller.
 */
#include "Catalogue.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "EnumTraits.h"
#include "PlayerDataJson.h"
#include "TextTrim.h"

using nlohmann::json;

namespace {

// Builds one step of a key path: Index("tanks", 2) gives "tanks[2]".
std::string Index(const char* array, size_t i) { return std::string(array) + "[" + std::to_string(i) + "]"; }

} // namespace

PlayerData Catalogue::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CatalogueError(file.string() + ": cannot be opened");
    json document;
    try {
        document = json::parse(in);
    } catch (const json::exception& e) {
        // Parser errors are turned into CatalogueError, so callers have one exception type to
        // catch for a missing file and for bad JSON.
        throw CatalogueError(file.string() + ": not valid JSON: " + e.what());
    }
    // Messages about the content carry the bare file name, while the two errors above give the
    // path as it was passed in.
    return FromJson(document, file.filename().string());
}

PlayerData Catalogue::FromJson(const json& document, std::string_view source) {
    PlayerData record = PlayerDataFromJson(document, source);
    std::vector<std::string> problems = CheckInvariants(record);
    // This test is made here and not in CheckInvariants, so a caller of that method alone doesn't
    // get it. The negative test comes first because -1 cast to size_t would be a huge number.
    if (record.currentMission < 0 || static_cast<size_t>(record.currentMission) >= record.missions.size())
        problems.push_back("initialChoices.currentMission: is not the index of a mission");
    if (!problems.empty()) {
        // Problems are joined with "; " so that an author sees all of them in one run instead of
        // one per start.
        std::string message = std::string(source) + ": " + problems.front();
        for (size_t i = 1; i < problems.size(); ++i) message += "; " + problems[i];
        throw CatalogueError(message);
    }
    return record;
}

// Collects problems and never stops at the first. An empty result means that all the rules here
// hold.
std::vector<std::string> Catalogue::CheckProgress(const PlayerData& record) {
    std::vector<std::string> problems;
    auto problem = [&](const std::string& key, const std::string& what) { problems.push_back(key + ": " + what); };

    // The isfinite test is needed beside the comparison: NaN < 0 is false, so NaN would pass the
    // second test alone.
    if (!std::isfinite(record.gold) || record.gold < 0) problem("gold", "must be a finite amount of 0 or more");
    if (record.ammoAmount < 0) problem("ammoAmount", "must not be negative");
    if (record.repairKit.amount < 0) problem("repairKit.amount", "must not be negative");
    if (record.repairKit.price < 0) problem("repairKit.price", "must not be negative");

    // One row per upgrade type.
    std::set<UpgradeData::UpgradeType> rows;
    for (size_t i = 0; i < record.upgradeData.size(); ++i) {
        const UpgradeData& row = record.upgradeData[i];
        const std::string key = Index("upgradeData", i);
        // insert().second is false when the type is already in the set, so the first row passes
        // and each later one of that type is reported.
        if (!rows.insert(row.upgradeType).second)
            problem(key + ".upgradeType", "a second row for " + EnumName(row.upgradeType));
        if (row.upgradeStartPrice < 0) problem(key + ".upgradeStartPrice", "must not be negative");
        if (row.upgradeMaxSteps < 0) problem(key + ".upgradeMaxSteps", "must not be negative");
        if (!std::isfinite(row.nextValueStep)) problem(key + ".nextValueStep", "must be a finite number");
    }
    // Together with the duplicate test above, this leaves exactly one row for each type. It relies
    // on the types being numbered from 0 without gaps.
    for (int t = 0; t < UpgradeData::UpgradeTypeCount; ++t)
        if (!rows.count(static_cast<UpgradeData::UpgradeType>(t)))
            problem("upgradeData", "no row for " + EnumName(static_cast<UpgradeData::UpgradeType>(t)));

    // Every tank: sound statistics and one progress entry per type.
    for (size_t i = 0; i < record.tanks.size(); ++i) {
        const Tank& tank = record.tanks[i];
        const std::string key = Index("tanks", i);
        for (int s = 0; s < UpgradeData::UpgradeTypeCount; ++s) {
            const auto type = static_cast<UpgradeData::UpgradeType>(s);
            const float value = tank.tankStats.Get(type);
            if (!std::isfinite(value) || value < 0)
                problem(key + ".tankStats." + EnumName(type), "must be a finite number of 0 or more");
        }
        // The set is made anew for each tank, since the same type must appear once in every tank's
        // list.
        std::set<UpgradeData::UpgradeType> entries;
        for (size_t j = 0; j < tank.upgradeProgress.size(); ++j) {
            const UpgradeProgress& e = tank.upgradeProgress[j];
            // Nested keys join with a dot, for example "tanks[2].upgradeProgress[1]".
            const std::string ekey = key + "." + Index("upgradeProgress", j);
            if (!entries.insert(e.upgradeType).second)
                problem(ekey + ".upgradeType", "a second entry for " + EnumName(e.upgradeType));
            if (e.upgradeProgress < 0) problem(ekey + ".upgradeProgress", "must not be negative");
        }
        for (int t = 0; t < UpgradeData::UpgradeTypeCount; ++t)
            if (!entries.count(static_cast<UpgradeData::UpgradeType>(t)))
                problem(key + ".upgradeProgress", "no entry for " + EnumName(static_cast<UpgradeData::UpgradeType>(t)));
    }

    // Crew: one member per position, at most one variant in service each.
    std::set<TankCrew::TankCrewMember::TankMemberType> positions;
    const auto& members = record.tankCrew.tankCrewMembers;
    for (size_t i = 0; i < members.size(); ++i) {
        const auto& member = members[i];
        const std::string key = "tankCrew." + Index("tankCrewMembers", i);
        if (!positions.insert(member.tankMemberType).second)
            problem(key + ".tankMemberType", "a second member for " + EnumName(member.tankMemberType));
        // Counted per member, so a commander and a gunner may each have a current variant. None at
        // all is also accepted.
        int current = 0;
        for (size_t j = 0; j < member.setup.size(); ++j) {
            const auto& variant = member.setup[j];
            const std::string vkey = key + "." + Index("setup", j);
            if (variant.current) ++current;
            if (variant.price < 0) problem(vkey + ".price", "must not be negative");
            if (variant.bonus.size() < 2) problem(vkey + ".bonus", "a variant needs at least two bonuses (the garage shows two)");
            for (size_t b = 0; b < variant.bonus.size(); ++b)
                if (!std::isfinite(variant.bonus[b].bonusValue))
                    problem(vkey + "." + Index("bonus", b) + ".bonusValue", "must be a finite number");
        }
        if (current > 1) problem(key + ".setup", std::to_string(current) + " variants are current; at most one may be");
    }
    // Duplicates were reported above; this finds the positions that nobody fills.
    for (int t = 0; t < TankCrew::TankCrewMember::TankMemberTypeCount; ++t) {
        const auto type = static_cast<TankCrew::TankCrewMember::TankMemberType>(t);
        if (!positions.count(type)) problem("tankCrew.tankCrewMembers", "no member for " + EnumName(type));
    }
    return problems;
}

std::vector<std::string> Catalogue::CheckInvariants(const PlayerData& record) {
    // The progress problems come first in the list, and the checks below run even when there are
    // some.
    std::vector<std::string> problems = CheckProgress(record);
    auto problem = [&](const std::string& key, const std::string& what) { problems.push_back(key + ": " + what); };

    // Tanks: unique trimmed names, sound prices, a free tank on each side.
    std::set<std::string, std::less<>> names;
    // Indexed by the numeric value of Tank::AllyType, one flag per side.
    bool freeTank[2] = {false, false};
    for (size_t i = 0; i < record.tanks.size(); ++i) {
        const Tank& tank = record.tanks[i];
        const std::string key = Index("tanks", i);
        // Names are compared trimmed, so "A" and " A " clash. PlayerData::GetTankByName also trims
        // and returns the first match, so the second of two such tanks could never be found by
        // name.
        const std::string name(TrimText(tank.tankName));
        if (name.empty()) problem(key + ".tankName", "must not be empty");
        else if (!names.insert(name).second) problem(key + ".tankName", "\"" + name + "\" names two tanks");
        if (tank.price < 0) problem(key + ".price", "must not be negative");
        // The range test must come before the flag is set, because the side is used as an array
        // index. A tank with an invalid side doesn't count as anyone's free tank.
        if (!EnumInRange<Tank::AllyType>(static_cast<std::int32_t>(tank.allyType)))
            problem(key + ".allyType", "is not a side");
        else if (tank.price == 0)
            freeTank[static_cast<int>(tank.allyType)] = true;
    }
    for (int side = 0; side < 2; ++side)
        if (!freeTank[side])
            problem("tanks", "no tank of side " + EnumName(static_cast<Tank::AllyType>(side)) + " has price 0");

    // Missions: the spawner's limits on spawn groups.
    if (record.missions.empty()) problem("missions", "at least one mission is needed");
    for (size_t i = 0; i < record.missions.size(); ++i) {
        const Mission& m = record.missions[i];
        const std::string key = Index("missions", i);
        // Trimmed first, so a key of nothing but spaces counts as empty.
        if (TrimText(m.mapKey).empty()) problem(key + ".mapKey", "must not be empty");
        if (!std::isfinite(m.reward) || m.reward < 0) problem(key + ".reward", "must be a finite amount of 0 or more");
        // The order matters: front() may be called only once the list is known not to be empty.
        if (m.spawnPoint.empty() || m.spawnPoint.front().whoSpawn != Mission::SpawnPoint::AllyType::Ally ||
            m.spawnPoint.front().tankAmount < 1)
            problem(key + ".spawnPoint", "the first group must be an Ally group of at least one tank (the player)");
        for (size_t j = 0; j < m.spawnPoint.size(); ++j) {
            const auto& g = m.spawnPoint[j];
            const std::string gkey = key + "." + Index("spawnPoint", j);
            if (g.id < 0 || g.id > 3) problem(gkey + ".id", "must be 0 to 3 (the additional list or lists 1 to 3)");
            // A group of 0 tanks is accepted here; only the first group needs at least one.
            if (g.tankAmount < 0) problem(gkey + ".tankAmount", "must not be negative");
        }
    }
    return problems;
}

// Unlike the other checks, this one throws at the first mission that fails.
void Catalogue::CheckMapKeys(const PlayerData& record, const std::vector<std::string>& mapKeys,
                             std::string_view source) {
    std::string maps;
    // The list is built once for the message, as in "a, b, c"; an empty list is shown as "none".
    for (const std::string& key : mapKeys) maps += (maps.empty() ? "" : ", ") + key;
    for (size_t i = 0; i < record.missions.size(); ++i) {
        const std::string_view key = TrimText(record.missions[i].mapKey);
        // Only the mission's key is trimmed. The entries of mapKeys are compared as they are,
        // upper and lower case included.
        if (std::find(mapKeys.begin(), mapKeys.end(), key) == mapKeys.end())
            throw CatalogueError(std::string(source) + ": " + Index("missions", i) + ".mapKey: \"" + std::string(key) +
                                 "\" names no map (maps: " + (maps.empty() ? "none" : maps) + ")");
    }
}
