/*
 * Turns the progress record into JSON and back through one set of `Fields` overloads, so both
 * directions agree on the keys. `Fields` hands a key and a reference to its archive;
 * JsonWriter::Value or JsonReader::Read picks the handling by type and calls `Fields` again for a
 * nested record. The reader carries the key path down for its messages and reports unused keys
 * when it is destroyed. Order matters in two places: a tank's price is read before its unlock
 * flag, and the tanks before the menu's choices, which look one up by name.
 */
#include "PlayerDataJson.h"

#include <cmath>
#include <exception>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "EnumTraits.h"

using nlohmann::json;

namespace {

// Acted on by the reader alone: a missing Required key throws, a missing Optional one is skipped.
// The writer ignores it and writes the key either way.
enum class Need { Optional, Required };

// ---- the records' fields, each list once; `ar(key, field, need)` reads or writes one field.
// A key the document lacks keeps the field's default.

template <typename Ar>
void Fields(Ar& ar, TankStats& s) {
    ar("armor", s.armor, Need::Required);
    ar("speed", s.speed, Need::Required);
    ar("damage", s.damage, Need::Required);
    ar("reload", s.reload, Need::Required);
    ar("detectRadius", s.detectRadius, Need::Required);
}

template <typename Ar>
void Fields(Ar& ar, UpgradeProgress& e) {
    ar("upgradeType", e.upgradeType, Need::Required);
    ar("upgradeProgress", e.upgradeProgress);
}

template <typename Ar>
void Fields(Ar& ar, UpgradeData& row) {
    ar("upgradeType", row.upgradeType, Need::Required);
    ar("upgradeStartPrice", row.upgradeStartPrice, Need::Required);
    ar("upgradeMaxSteps", row.upgradeMaxSteps, Need::Required);
    ar("nextValueStep", row.nextValueStep, Need::Required);
}

template <typename Ar>
void Fields(Ar& ar, RepairKit& kit) {
    // A kit without an amount starts at 0; the price has no such fallback.
    ar("amount", kit.amount);
    ar("price", kit.price, Need::Required);
}

template <typename Ar>
void Fields(Ar& ar, Tank& t) {
    ar("tankName", t.tankName, Need::Required);
    ar("gunCanVerticalControl", t.gunCanVerticalControl);
    ar("gunCanHorizontalControl", t.gunCanHorizontalControl);
    ar("tankStats", t.tankStats, Need::Required);
    ar("upgradeProgress", t.upgradeProgress);  // absent: one entry per type at level 0
    ar("allyType", t.allyType, Need::Required);
    // Stays above `unlock`, whose default when reading comes from this value: with no `unlock`
    // key, price 0 gives an owned tank and price 500 a locked one.
    ar("price", t.price, Need::Required);
    // A free tank is owned from the start unless the designer says otherwise.
    if constexpr (Ar::Reading) t.unlock = t.price == 0;
    // An explicit value overrides the derived one. The writer skips the derivation, so a tank
    // bought for 500 is still written as owned.
    ar("unlock", t.unlock);
    ar("tankSprite", t.tankSprite);
}

template <typename Ar>
void Fields(Ar& ar, Mission::SpawnPoint& p) {
    ar("id", p.id);
    ar("tankAmount", p.tankAmount, Need::Required);
    ar("whoSpawn", p.whoSpawn, Need::Required);
}

template <typename Ar>
void Fields(Ar& ar, Mission& m) {
    ar("mapKey", m.mapKey, Need::Required);
    ar("areaType", m.areaType, Need::Required);
    ar("allyAmount", m.allyAmount);
    ar("enemyAmount", m.enemyAmount);
    ar("spawnPoint", m.spawnPoint, Need::Required);
    ar("dayTime", m.dayTime);
    ar("rain", m.rain);
    ar("reward", m.reward, Need::Required);
    ar("unlock", m.unlock);
    ar("missionName", m.missionName, Need::Required);
    ar("missionText", m.missionText, Need::Required);
    ar("missionSprite", m.missionSprite);
}

template <typename Ar>
void Fields(Ar& ar, TankCrew::Bonus& b) {
    ar("bonusType", b.bonusType, Need::Required);
    ar("bonusValue", b.bonusValue, Need::Required);
}

template <typename Ar>
void Fields(Ar& ar, TankCrew::TankCrewMember::SetUp& variant) {
    ar("bonus", variant.bonus, Need::Required);
    ar("price", variant.price, Need::Required);
    ar("unlock", variant.unlock);
    ar("current", variant.current);
}

template <typename Ar>
void Fields(Ar& ar, TankCrew::TankCrewMember& member) {
    ar("tankMemberType", member.tankMemberType, Need::Required);
    ar("upgradeProgress", member.upgradeProgress);
    ar("setup", member.setup, Need::Required);
    ar("avatar", member.avatar);
}

template <typename Ar>
void Fields(Ar& ar, TankCrew& crew) {
    ar("tankCrewMembers", crew.tankCrewMembers, Need::Required);
}

template <typename Ar>
void Fields(Ar& ar, PlayerData& record) {
    ar("gold", record.gold);
    ar("ammoAmount", record.ammoAmount);
    ar("repairKit", record.repairKit, Need::Required);
    ar("upgradeData", record.upgradeData, Need::Required);
    // Has to precede `initialChoices`: the current tank is searched for in this list, and reading
    // the list later would replace the elements the pointer refers to.
    ar("tanks", record.tanks, Need::Required);
    ar("missions", record.missions, Need::Required);
    ar("tankCrew", record.tankCrew, Need::Required);
    // The menu's choices; the current tank goes by its name.
    ar.Object("initialChoices", Need::Required, [&record](Ar& choices) {
        choices("currentMission", record.currentMission);
        choices("currentPlayerAlly", record.currentPlayerAlly);
        choices("currentGameMode", record.currentGameMode);
        choices("currentBattlefieldType", record.currentBattlefieldType);
        // The record holds a pointer, so the name travels through a local text: taken from the
        // current tank when writing, overwritten from the document when reading.
        std::string tankName = record.currentPlayerTank ? record.currentPlayerTank->tankName : "";
        choices("currentPlayerTank", tankName, Need::Required);
        // Decided at compile time, because JsonWriter has no Fail or Key and this block would not
        // compile for it.
        if constexpr (Ar::Reading) {
            record.currentPlayerTank = record.GetTankByName(tankName);
            if (!record.currentPlayerTank)
                choices.Fail(choices.Key("currentPlayerTank"), "\"" + tankName + "\" is not the name of a tank");
        }
    });
}

// ---- writing

class JsonWriter {
public:
    static constexpr bool Reading = false;

    // Replaces whatever the node held with an empty object, so a record that wrote no field would
    // still come out as {} and not as null.
    explicit JsonWriter(json& node) : node(node) { node = json::object(); }

    template <typename T>
    void operator()(const char* key, T& value, Need = Need::Optional) {
        node[key] = Value(value);
    }
    template <typename F>
    void Object(const char* key, Need, F fields) {
        JsonWriter inner(node[key]);
        fields(inner);
    }

    // Picks the JSON form by type. A text also has size() and begin(), so it is tested ahead of
    // the container branch, which it would match too.
    template <typename T>
    static json Value(T& value) {
        if constexpr (std::is_enum_v<T>) {
            // The range test guards the index into `names`. The reader accepts names only, so a
            // value written as a number is refused when read back.
            const auto v = static_cast<std::int32_t>(value);
            // A value outside the enumeration has no name; its number shows what is wrong.
            return EnumInRange<T>(v) ? json(std::string(EnumTraits<T>::names[v])) : json(v);
        } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                             std::is_same_v<T, std::int32_t> || std::is_same_v<T, float>) {
            // A float widens to double exactly, so the reader's cast restores the same finite
            // value.
            return json(value);
        } else if constexpr (requires { value.size(); value.begin(); }) {
            json items = json::array();
            for (auto& item : value) items.push_back(Value(item));
            return items;
        } else {
            json object;
            JsonWriter inner(object);
            Fields(inner, value);
            return object;
        }
    }

private:
    json& node;
};

// ---- reading

// One JSON object being read: knows its key path for messages and which keys were used, so a
// misspelt key is reported instead of silently ignored.
class JsonReader {
public:
    static constexpr bool Reading = true;

    // The parameter has been moved into the member, hence `this->path` in the message. When this
    // throws, the destructor does not run, so the unknown-key check only meets objects.
    JsonReader(const json& node, std::string path, std::string_view source)
        : node(node), path(std::move(path)), source(source) {
        if (!node.is_object()) Fail(this->path, "expected an object");
    }
    // Checks for unknown keys after `Fields` has asked for the ones it knows. Destructors are
    // noexcept by default; without noexcept(false) the error would end the program instead of
    // reaching the caller.
    ~JsonReader() noexcept(false) {
        // During unwinding from an earlier error a second throw would terminate, and keys not yet
        // asked for would look unknown.
        if (std::uncaught_exceptions() > 0) return;
        for (const auto& [key, value] : node.items())
            if (!used.count(key)) Fail(Key(key), "unknown key");
    }
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // The root has an empty path, giving "gold"; below it the parts are joined, as in
    // "repairKit.price".
    std::string Key(std::string_view key) const {
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }

    template <typename T>
    void operator()(const char* key, T& value, Need need = Need::Optional) {
        if (const json* v = Find(key, need)) Read(*v, value, Key(key));
    }
    // For a group of keys that has no record type of its own; `inner` makes its own unknown-key
    // check when the block ends.
    template <typename F>
    void Object(const char* key, Need need, F fields) {
        if (const json* v = Find(key, need)) {
            JsonReader inner(*v, Key(key), source);
            fields(inner);
        }
    }

    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        throw CatalogueError(std::string(source) + ": " + key + ": " + what);
    }

private:
    const json* Find(const char* key, Need need) {
        // Noted before the lookup, and by `Find` alone, so a key read by any other route would be
        // reported as unknown.
        used.insert(key);
        auto it = node.find(key);
        if (it == node.end()) {
            if (need == Need::Required) Fail(Key(key), "missing");
            return nullptr;
        }
        // An explicit null counts as present: it gets no default and fails the kind check in Read.
        return &*it;
    }

    void Read(const json& v, std::string& out, const std::string& key) const {
        if (!v.is_string()) Fail(key, "expected a text");
        out = v.get<std::string>();
    }
    void Read(const json& v, bool& out, const std::string& key) const {
        if (!v.is_boolean()) Fail(key, "expected true or false");
        out = v.get<bool>();
    }
    // Takes integers only; 5.0 is stored as a floating-point number and is refused.
    void Read(const json& v, std::int32_t& out, const std::string& key) const {
        if (!v.is_number_integer()) Fail(key, "expected a whole number");
        // Tested while still unsigned: 18446744073709551615 would become -1 as a signed 64-bit
        // value and pass the range check below.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int32_t>::max()))
            Fail(key, "number out of the 32-bit range");
        const auto wide = v.get<std::int64_t>();
        if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max())
            Fail(key, "number out of the 32-bit range");
        out = static_cast<std::int32_t>(wide);
    }
    void Read(const json& v, float& out, const std::string& key) const {
        if (!v.is_number()) Fail(key, "expected a number");
        const double d = v.get<double>();
        // Compared as a double before narrowing: 1e39 is finite here but has no float equivalent.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            Fail(key, "number out of the float range");
        out = static_cast<float>(d);
    }
    // Matches the name exactly, including case. The list of allowed names grows during the search,
    // so it is complete when nothing matched.
    template <typename E>
        requires std::is_enum_v<E>
    void Read(const json& v, E& out, const std::string& key) const {
        std::string allowed;
        for (std::int32_t i = 0; i < EnumTraits<E>::count; ++i) {
            if (v.is_string() && v.get<std::string>() == EnumTraits<E>::names[i]) {
                out = static_cast<E>(i);
                return;
            }
            allowed += (i ? ", " : "") + std::string(EnumTraits<E>::names[i]);
        }
        Fail(key, "expected one of " + allowed);
    }
    // Elements are collected aside, so the document's array replaces the default contents instead
    // of adding to them, and a failing element leaves `out` untouched.
    template <typename T>
    void Read(const json& v, std::vector<T>& out, const std::string& key) const {
        if (!v.is_array()) Fail(key, "expected an array");
        std::vector<T> items;
        for (size_t i = 0; i < v.size(); ++i) Read(v[i], items.emplace_back(), key + "[" + std::to_string(i) + "]");
        out = std::move(items);
    }
    // Reached by records, since the overloads above are better matches for the other kinds.
    // `inner` is destroyed on return, so a misspelt key is reported under its own record's path.
    template <typename T>
    void Read(const json& v, T& record, const std::string& key) const {
        JsonReader inner(v, key, source);
        Fields(inner, record);
    }

    // Borrowed like `source`; both must outlive the reader.
    const json& node;
    std::string path;
    std::string_view source;
    std::set<std::string> used;
};

} // namespace

json ToJson(const PlayerData& record) {
    // Fields takes a mutable reference because the reader shares it; writing only reads.
    return JsonWriter::Value(const_cast<PlayerData&>(record));
}

PlayerData PlayerDataFromJson(const json& document, std::string_view source) {
    PlayerData record;
    {
        JsonReader root(document, "", source);
        Fields(root, record);
    }  // the unknown-key check runs as the reader goes
    // Moving a vector keeps its elements in place, so currentPlayerTank still points into the
    // returned record's `tanks`.
    return record;
}
