#pragma once
// Reads one object of an authored JSON file with every value checked: a wrong type, a value out
// of range or an unknown key throws DataError with the file, the key and what was expected,
// e.g. "ammo.json: rows[1].velocity: expected a whole number from 1 to 5000".
// Used by the ammunition table and the game's tank templates.
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/Math.h"

namespace af {

class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataReader {
public:
    // `where` names the object, "ammo.json: rows[1]"; throws when `node` is not an object.
    DataReader(const nlohmann::json& node, std::string where);

    bool Has(std::string_view key) const { return node.contains(key); }
    std::string Text(std::string_view key) const;  // a non-empty text
    std::string OptionalText(std::string_view key, std::string fallback = {}) const;
    int Integer(std::string_view key, int lo, int hi) const;
    int OptionalInteger(std::string_view key, int fallback, int lo, int hi) const;
    float Number(std::string_view key, float lo, float hi) const;
    float OptionalNumber(std::string_view key, float fallback, float lo, float hi) const;
    bool Flag(std::string_view key) const;
    Vec3 Vector(std::string_view key, float lo, float hi) const;  // [x, y, z]
    DataReader Object(std::string_view key) const;
    const nlohmann::json& Array(std::string_view key) const;  // a non-empty array
    // Throws on a key outside `known`: a misspelt key would otherwise fall back to a default.
    void OnlyKeys(std::initializer_list<std::string_view> known) const;

    std::string Key(std::string_view key) const;  // "<where>.<key>"
    const std::string& Where() const { return where; }
    [[noreturn]] void Fail(std::string_view key, std::string_view expected) const;

private:
    const nlohmann::json& Get(std::string_view key) const;
    const nlohmann::json& node;
    std::string where;
};

} // namespace af
