/*
 * Gives network values their printable form and implements the property table as a plain vector of
 * key and value pairs. Lookups scan it from the front, which keeps the key order without a second
 * index. Writes through Set keep each key unique, and the typed getters all go through Find.
 */
#include "NetValue.h"

#include <algorithm>
#include <cstdio>

namespace af::net {

// These names also go into the protocol description, so changing one changes the protocol hash.
const char* TypeName(ValueType type) {
    switch (type) {
    case ValueType::Null: return "null";
    case ValueType::Int: return "int";
    case ValueType::Float: return "float";
    case ValueType::Bool: return "bool";
    case ValueType::String: return "string";
    case ValueType::Vector: return "vector";
    case ValueType::Rotation: return "rotation";
    }
    return "?";
}

// For display, not for reading back: %g keeps six significant digits, so 0.1234567 prints as
// 0.123457, and quotes inside a string are not escaped.
std::string ToString(const NetValue& value) {
    char buffer[96];
    switch (TypeOf(value)) {
    case ValueType::Null: return "null";
    case ValueType::Int: return std::to_string(std::get<std::int32_t>(value));
    case ValueType::Float: std::snprintf(buffer, sizeof buffer, "%g", std::get<float>(value)); return buffer;
    case ValueType::Bool: return std::get<bool>(value) ? "true" : "false";
    case ValueType::String: return "\"" + std::get<std::string>(value) + "\"";
    case ValueType::Vector: {
        const auto& v = std::get<NetVector3>(value);
        std::snprintf(buffer, sizeof buffer, "(%g, %g, %g)", v.x, v.y, v.z);
        return buffer;
    }
    case ValueType::Rotation: {
        const auto& r = std::get<NetRotation>(value);
        std::snprintf(buffer, sizeof buffer, "(%g, %g, %g, %g)", r.x, r.y, r.z, r.w);
        return buffer;
    }
    }
    return "?";
}

// Going through Set means a repeated key keeps its first place and takes its last value: a=1, b=2,
// a=3 gives a=3, b=2.
PropertyTable::PropertyTable(std::initializer_list<Entry> list) {
    for (const auto& entry : list) Set(entry.first, entry.second);
}

void PropertyTable::Set(std::string_view key, NetValue value) {
    for (auto& entry : entries)
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    entries.emplace_back(std::string(key), std::move(value));
}

bool PropertyTable::Remove(std::string_view key) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.first == key; });
    if (it == entries.end()) return false;
    entries.erase(it);
    return true;
}

// The pointer refers into the vector, so adding or removing a key can invalidate it. A stored null
// still returns a pointer, not nullptr.
const NetValue* PropertyTable::Find(std::string_view key) const {
    for (const auto& entry : entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

// The getters never convert: a key holding the float 2.0 gives the fallback here.
std::int32_t PropertyTable::GetInt(std::string_view key, std::int32_t fallback) const {
    const NetValue* v = Find(key);
    return v && std::holds_alternative<std::int32_t>(*v) ? std::get<std::int32_t>(*v) : fallback;
}

float PropertyTable::GetFloat(std::string_view key, float fallback) const {
    const NetValue* v = Find(key);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : fallback;
}

bool PropertyTable::GetBool(std::string_view key, bool fallback) const {
    const NetValue* v = Find(key);
    return v && std::holds_alternative<bool>(*v) ? std::get<bool>(*v) : fallback;
}

std::string PropertyTable::GetString(std::string_view key, std::string fallback) const {
    const NetValue* v = Find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : fallback;
}

// Merging a=null, c=3, b=5 into a=1, b=2 gives b=5, c=3. The update must be a different table,
// since Remove would erase from the vector being walked.
void PropertyTable::Merge(const PropertyTable& update) {
    for (const auto& [key, value] : update.entries) {
        if (std::holds_alternative<std::monostate>(value))
            Remove(key);
        else
            Set(key, value);
    }
}

PropertyTable PropertyTable::Subset(const std::vector<std::string>& keys) const {
    PropertyTable out;
    for (const auto& entry : entries)
        if (std::find(keys.begin(), keys.end(), entry.first) != keys.end()) out.entries.push_back(entry);
    return out;
}

std::string PropertyTable::ToString() const {
    std::string out = "{";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i) out += ", ";
        // The qualifier is needed because the member ToString hides the free function.
        out += entries[i].first + "=" + net::ToString(entries[i].second);
    }
    return out + "}";
}

} // namespace af::net
