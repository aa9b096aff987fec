#include "Catalogue.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "EnumTraits.h"
#include "TextTrim.h"

using nlohmann::json;

namespace {

// The names designers write for each enumeration, in value order.
template <typename E>
struct EnumNames;
template <> struct EnumNames<Tank::AllyType> { static constexpr const char* names[] = {"AntiNazy", "Nazy"}; };
template <> struct EnumNames<UpgradeData::UpgradeType> {
    static constexpr const char* names[] = {"armor", "speed", "damage", "reload", "detectRadius"};
};
template <> struct EnumNames<AreaType> { static constexpr const char* names[] = {"Area_1", "Area_2", "Area_3"}; };
template <> struct EnumNames<Mission::DayTime> { static constexpr const char* names[] = {"Day", "Night", "Nasty"}; };
template <> struct EnumNames<Mission::SpawnPoint::AllyType> { static constexpr const char* names[] = {"Ally", "Enemies"}; };
template <> struct EnumNames<TankCrew::TankCrewMember::TankMemberType> {
    static constexpr const char* names[] = {"Commander", "Mechanic", "Reloader", "Gunner"};
};
template <> struct EnumNames<TankCrew::Bonus::BonusType> {
    static constexpr const char* names[] = {"Armor", "Speed", "Damage", "Reload", "DetectRadius", "Heal"};
};
template <> struct EnumNames<GameMode> {
    static constexpr const char* names[] = {"Tutorial", "Missions", "Battlefield", "Multiplayer"};
};
template <> struct EnumNames<BattleFieldType> { static constexpr const char* names[] = {"One", "Two", "Three", "Four"}; };

// One JSON object being read: knows its key path for messages and which keys were used, so
// a misspelt key is reported instead of silently ignored.
class Reader {
public:
    Reader(const json& node, std::string path, std::string_view source)
        : node(node), path(std::move(path)), source(source) {
        if (!node.is_object()) Fail(this->path, "expected an object");
    }
    ~Reader() noexcept(false) {
        if (std::uncaught_exceptions() > 0) return;
        for (const auto& [key, value] : node.items())
            if (!used.count(key)) Fail(Key(key), "unknown key");
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool Has(const char* key) const { return node.contains(key); }
    std::string Key(std::string_view key) const { return path.empty() ? std::string(key) : path + "." + std::string(key); }
    std::string_view Source() const { return source; }

    const json* Find(const char* key, bool required) {
        used.insert(key);
        auto it = node.find(key);
        if (it == node.end()) {
            if (required) Fail(Key(key), "missing");
            return nullptr;
        }
        return &*it;
    }

    void Read(const char* key, std::string& out, bool required = false) {
        if (const json* v = Find(key, required)) {
            if (!v->is_string()) Fail(Key(key), "expected a text");
            out = v->get<std::string>();
        }
    }
    void Read(const char* key, bool& out, bool required = false) {
        if (const json* v = Find(key, required)) {
            if (!v->is_boolean()) Fail(Key(key), "expected true or false");
            out = v->get<bool>();
        }
    }
    void Read(const char* key, std::int32_t& out, bool required = false) {
        if (const json* v = Find(key, required)) {
            if (!v->is_number_integer()) Fail(Key(key), "expected a whole number");
            const auto wide = v->get<std::int64_t>();
            if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
                Fail(Key(key), "number out of the 32-bit range");
            if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
                Fail(Key(key), "number out of the 32-bit range");
            out = static_cast<std::int32_t>(wide);
        }
    }
    void Read(const char* key, float& out, bool required = false) {
        if (const json* v = Find(key, required)) {
            if (!v->is_number()) Fail(Key(key), "expected a number");
            const double d = v->get<double>();
            if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
                Fail(Key(key), "number out of the float range");
            out = static_cast<float>(d);
        }
    }
    template <typename E>
        requires std::is_enum_v<E>
    void Read(const char* key, E& out, bool required = false) {
        if (const json* v = Find(key, required)) {
            std::string allowed;
            for (std::int32_t i = 0; i < EnumTraits<E>::count; ++i) {
                if (v->is_string() && v->get<std::string>() == EnumNames<E>::names[i]) {
                    out = static_cast<E>(i);
                    return;
                }
                allowed += (i ? ", " : "") + std::string(EnumNames<E>::names[i]);
            }
            Fail(Key(key), "expected one of " + allowed);
        }
    }
    // An array of objects, each read by `each(reader, index)`.
    template <typename F>
    void ReadArray(const char* key, bool required, F each) {
        if (const json* v = Find(key, required)) {
            if (!v->is_array()) Fail(Key(key), "expected an array");
            for (size_t i = 0; i < v->size(); ++i) {
                Reader item((*v)[i], Key(key) + "[" + std::to_string(i) + "]", source);
                each(item, i);
            }
        }
    }
    template <typename F>
    void ReadObject(const char* key, bool required, F each) {
        if (const json* v = Find(key, required)) {
            Reader item(*v, Key(key), source);
            each(item);
        }
    }

    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        throw CatalogueError(std::string(source) + ": " + key + ": " + what);
    }

private:
    const json& node;
    std::string path;
    std::string_view source;
    std::set<std::string> used;
};

void ReadStats(Reader& r, TankStats& s) {
    r.Read("armor", s.armor, true);
    r.Read("speed", s.speed, true);
    r.Read("damage", s.damage, true);
    r.Read("reload", s.reload, true);
    r.Read("detectRadius", s.detectRadius, true);
}

void ReadTank(Reader& r, Tank& t) {
    r.Read("tankName", t.tankName, true);
    r.Read("gunCanVerticalControl", t.gunCanVerticalControl);
    r.Read("gunCanHorizontalControl", t.gunCanHorizontalControl);
    r.ReadObject("tankStats", true, [&](Reader& s) { ReadStats(s, t.tankStats); });
    if (r.Has("upgradeProgress")) {
        t.upgradeProgress.clear();
        r.ReadArray("upgradeProgress", true, [&](Reader& p, size_t) {
            UpgradeProgress& e = t.upgradeProgress.emplace_back();
            p.Read("upgradeType", e.upgradeType, true);
            p.Read("upgradeProgress", e.upgradeProgress);
        });
    }
    r.Read("allyType", t.allyType, true);
    r.Read("price", t.price, true);
    // A free tank is owned from the start unless the designer says otherwise.
    t.unlock = t.price == 0;
    r.Read("unlock", t.unlock);
    r.Read("tankSprite", t.tankSprite);
}

void ReadMission(Reader& r, Mission& m) {
    r.Read("mapKey", m.mapKey, true);
    r.Read("areaType", m.areaType, true);
    r.Read("allyAmount", m.allyAmount);
    r.Read("enemyAmount", m.enemyAmount);
    r.ReadArray("spawnPoint", true, [&](Reader& g, size_t) {
        Mission::SpawnPoint& p = m.spawnPoint.emplace_back();
        g.Read("id", p.id);
        g.Read("tankAmount", p.tankAmount, true);
        g.Read("whoSpawn", p.whoSpawn, true);
    });
    r.Read("dayTime", m.dayTime);
    r.Read("rain", m.rain);
    r.Read("reward", m.reward, true);
    r.Read("unlock", m.unlock);
    r.Read("missionName", m.missionName, true);
    r.Read("missionText", m.missionText, true);
    r.Read("missionSprite", m.missionSprite);
}

void ReadCrewMember(Reader& r, TankCrew::TankCrewMember& member) {
    r.Read("tankMemberType", member.tankMemberType, true);
    r.Read("upgradeProgress", member.upgradeProgress);
    r.ReadArray("setup", true, [&](Reader& s, size_t) {
        auto& variant = member.setup.emplace_back();
        s.ReadArray("bonus", true, [&](Reader& b, size_t) {
            auto& bonus = variant.bonus.emplace_back();
            b.Read("bonusType", bonus.bonusType, true);
            b.Read("bonusValue", bonus.bonusValue, true);
        });
        s.Read("price", variant.price, true);
        s.Read("unlock", variant.unlock);
        s.Read("current", variant.current);
    });
    r.Read("avatar", member.avatar);
}

template <typename E>
std::string NameOf(E value) {
    const auto v = static_cast<std::int32_t>(value);
    if (EnumInRange<E>(v)) return EnumNames<E>::names[v];
    return "value " + std::to_string(v);
}

std::string Index(const char* array, size_t i) { return std::string(array) + "[" + std::to_string(i) + "]"; }

} // namespace

PlayerData Catalogue::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CatalogueError(file.string() + ": cannot be opened");
    json document;
    try {
        document = json::parse(in);
    } catch (const json::exception& e) {
        throw CatalogueError(file.string() + ": not valid JSON: " + e.what());
    }
    return FromJson(document, file.filename().string());
}

PlayerData Catalogue::FromJson(const json& document, std::string_view source) {
    PlayerData record;
    {
        Reader root(document, "", source);
        root.Read("gold", record.gold);
        root.Read("ammoAmount", record.ammoAmount);
        root.ReadObject("repairKit", true, [&](Reader& r) {
            r.Read("amount", record.repairKit.amount);
            r.Read("price", record.repairKit.price, true);
        });
        root.ReadArray("upgradeData", true, [&](Reader& r, size_t) {
            UpgradeData& row = record.upgradeData.emplace_back();
            r.Read("upgradeType", row.upgradeType, true);
            r.Read("upgradeStartPrice", row.upgradeStartPrice, true);
            r.Read("upgradeMaxSteps", row.upgradeMaxSteps, true);
            r.Read("nextValueStep", row.nextValueStep, true);
        });
        root.ReadArray("tanks", true, [&](Reader& r, size_t) { ReadTank(r, record.tanks.emplace_back()); });
        root.ReadArray("missions", true, [&](Reader& r, size_t) { ReadMission(r, record.missions.emplace_back()); });
        root.ReadObject("tankCrew", true, [&](Reader& r) {
            r.ReadArray("tankCrewMembers", true,
                        [&](Reader& m, size_t) { ReadCrewMember(m, record.tankCrew.tankCrewMembers.emplace_back()); });
        });
        root.ReadObject("initialChoices", true, [&](Reader& r) {
            r.Read("currentMission", record.currentMission);
            r.Read("currentPlayerAlly", record.currentPlayerAlly);
            r.Read("currentGameMode", record.currentGameMode);
            r.Read("currentBattlefieldType", record.currentBattlefieldType);
            std::string tankName;
            r.Read("currentPlayerTank", tankName, true);
            record.currentPlayerTank = record.GetTankByName(tankName);
            if (!record.currentPlayerTank)
                r.Fail(r.Key("currentPlayerTank"), "\"" + tankName + "\" is not the name of a tank");
        });
    }
    std::vector<std::string> problems = CheckInvariants(record);
    if (record.currentMission < 0 || static_cast<size_t>(record.currentMission) >= record.missions.size())
        problems.push_back("initialChoices.currentMission: is not the index of a mission");
    if (!problems.empty()) {
        std::string message = std::string(source) + ": " + problems.front();
        for (size_t i = 1; i < problems.size(); ++i) message += "; " + problems[i];
        throw CatalogueError(message);
    }
    return record;
}

std::vector<std::string> Catalogue::CheckProgress(const PlayerData& record) {
    std::vector<std::string> problems;
    auto problem = [&](const std::string& key, const std::string& what) { problems.push_back(key + ": " + what); };

    if (!std::isfinite(record.gold) || record.gold < 0) problem("gold", "must be a finite amount of 0 or more");
    if (record.ammoAmount < 0) problem("ammoAmount", "must not be negative");
    if (record.repairKit.amount < 0) problem("repairKit.amount", "must not be negative");
    if (record.repairKit.price < 0) problem("repairKit.price", "must not be negative");

    // One row per upgrade type.
    std::set<UpgradeData::UpgradeType> rows;
    for (size_t i = 0; i < record.upgradeData.size(); ++i) {
        const UpgradeData& row = record.upgradeData[i];
        const std::string key = Index("upgradeData", i);
        if (!rows.insert(row.upgradeType).second)
            problem(key + ".upgradeType", "a second row for " + NameOf(row.upgradeType));
        if (row.upgradeStartPrice < 0) problem(key + ".upgradeStartPrice", "must not be negative");
        if (row.upgradeMaxSteps < 0) problem(key + ".upgradeMaxSteps", "must not be negative");
        if (!std::isfinite(row.nextValueStep)) problem(key + ".nextValueStep", "must be a finite number");
    }
    for (int t = 0; t < UpgradeData::UpgradeTypeCount; ++t)
        if (!rows.count(static_cast<UpgradeData::UpgradeType>(t)))
            problem("upgradeData", "no row for " + NameOf(static_cast<UpgradeData::UpgradeType>(t)));

    // Every tank: sound statistics and one progress entry per type.
    for (size_t i = 0; i < record.tanks.size(); ++i) {
        const Tank& tank = record.tanks[i];
        const std::string key = Index("tanks", i);
        for (int s = 0; s < UpgradeData::UpgradeTypeCount; ++s) {
            const auto type = static_cast<UpgradeData::UpgradeType>(s);
            const float value = tank.tankStats.Get(type);
            if (!std::isfinite(value) || value < 0)
                problem(key + ".tankStats." + NameOf(type), "must be a finite number of 0 or more");
        }
        std::set<UpgradeData::UpgradeType> entries;
        for (size_t j = 0; j < tank.upgradeProgress.size(); ++j) {
            const UpgradeProgress& e = tank.upgradeProgress[j];
            const std::string ekey = key + "." + Index("upgradeProgress", j);
            if (!entries.insert(e.upgradeType).second)
                problem(ekey + ".upgradeType", "a second entry for " + NameOf(e.upgradeType));
            if (e.upgradeProgress < 0) problem(ekey + ".upgradeProgress", "must not be negative");
        }
        for (int t = 0; t < UpgradeData::UpgradeTypeCount; ++t)
            if (!entries.count(static_cast<UpgradeData::UpgradeType>(t)))
                problem(key + ".upgradeProgress", "no entry for " + NameOf(static_cast<UpgradeData::UpgradeType>(t)));
    }

    // Crew: one member per position, at most one variant in service each.
    std::set<TankCrew::TankCrewMember::TankMemberType> positions;
    const auto& members = record.tankCrew.tankCrewMembers;
    for (size_t i = 0; i < members.size(); ++i) {
        const auto& member = members[i];
        const std::string key = "tankCrew." + Index("tankCrewMembers", i);
        if (!positions.insert(member.tankMemberType).second)
            problem(key + ".tankMemberType", "a second member for " + NameOf(member.tankMemberType));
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
    for (int t = 0; t < TankCrew::TankCrewMember::TankMemberTypeCount; ++t) {
        const auto type = static_cast<TankCrew::TankCrewMember::TankMemberType>(t);
        if (!positions.count(type)) problem("tankCrew.tankCrewMembers", "no member for " + NameOf(type));
    }
    return problems;
}

std::vector<std::string> Catalogue::CheckInvariants(const PlayerData& record) {
    std::vector<std::string> problems = CheckProgress(record);
    auto problem = [&](const std::string& key, const std::string& what) { problems.push_back(key + ": " + what); };

    // Tanks: unique trimmed names, sound prices, a free tank on each side.
    std::set<std::string, std::less<>> names;
    bool freeTank[2] = {false, false};
    for (size_t i = 0; i < record.tanks.size(); ++i) {
        const Tank& tank = record.tanks[i];
        const std::string key = Index("tanks", i);
        const std::string name(TrimText(tank.tankName));
        if (name.empty()) problem(key + ".tankName", "must not be empty");
        else if (!names.insert(name).second) problem(key + ".tankName", "\"" + name + "\" names two tanks");
        if (tank.price < 0) problem(key + ".price", "must not be negative");
        if (!EnumInRange<Tank::AllyType>(static_cast<std::int32_t>(tank.allyType)))
            problem(key + ".allyType", "is not a side");
        else if (tank.price == 0)
            freeTank[static_cast<int>(tank.allyType)] = true;
    }
    for (int side = 0; side < 2; ++side)
        if (!freeTank[side])
            problem("tanks", "no tank of side " + NameOf(static_cast<Tank::AllyType>(side)) + " has price 0");

    // Missions: the spawner's limits on spawn groups.
    if (record.missions.empty()) problem("missions", "at least one mission is needed");
    for (size_t i = 0; i < record.missions.size(); ++i) {
        const Mission& m = record.missions[i];
        const std::string key = Index("missions", i);
        if (TrimText(m.mapKey).empty()) problem(key + ".mapKey", "must not be empty");
        if (!std::isfinite(m.reward) || m.reward < 0) problem(key + ".reward", "must be a finite amount of 0 or more");
        if (m.spawnPoint.empty() || m.spawnPoint.front().whoSpawn != Mission::SpawnPoint::AllyType::Ally ||
            m.spawnPoint.front().tankAmount < 1)
            problem(key + ".spawnPoint", "the first group must be an Ally group of at least one tank (the player)");
        for (size_t j = 0; j < m.spawnPoint.size(); ++j) {
            const auto& g = m.spawnPoint[j];
            const std::string gkey = key + "." + Index("spawnPoint", j);
            if (g.id < 0 || g.id > 3) problem(gkey + ".id", "must be 0 to 3 (the additional list or lists 1 to 3)");
            if (g.tankAmount < 0) problem(gkey + ".tankAmount", "must not be negative");
        }
    }
    return problems;
}
