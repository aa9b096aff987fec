#pragma once
// The value types that travel between clients: int, float, bool, string, vector,
// rotation, and the key-to-value tables of custom properties. A table keeps the order in which
// keys were first written, because the game writes its keys in an order its peers rely on.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace af::net {

struct NetVector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const NetVector3&) const = default;
};

struct NetRotation {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const NetRotation&) const = default;
};

// std::monostate is "no value": in a property update it removes the key.
using NetValue = std::variant<std::monostate, std::int32_t, float, bool, std::string, NetVector3, NetRotation>;

enum class ValueType : std::uint8_t { Null = 0, Int = 1, Float = 2, Bool = 3, String = 4, Vector = 5, Rotation = 6 };

inline ValueType TypeOf(const NetValue& value) { return static_cast<ValueType>(value.index()); }
const char* TypeName(ValueType type);
std::string ToString(const NetValue& value);

// Ordered list of values: the arguments of a remote call, the data of an instantiation.
using ValueList = std::vector<NetValue>;

class PropertyTable {
public:
    using Entry = std::pair<std::string, NetValue>;

    PropertyTable() = default;
    PropertyTable(std::initializer_list<Entry> entries);

    // Writes or replaces a key; a null value is stored as given (Merge removes it).
    void Set(std::string_view key, NetValue value);
    bool Remove(std::string_view key);
    const NetValue* Find(std::string_view key) const;
    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    // Typed reads; the fallback when the key is missing or holds another type.
    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;
    std::string GetString(std::string_view key, std::string fallback = {}) const;

    // Applies an update: null values remove their keys, others are written in update order.
    void Merge(const PropertyTable& update);
    // The entries of this table whose keys are in `keys`, in this table's order.
    PropertyTable Subset(const std::vector<std::string>& keys) const;

    std::size_t Size() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }
    const std::vector<Entry>& Entries() const { return entries; }
    std::vector<Entry>& MutableEntries() { return entries; }
    void Clear() { entries.clear(); }
    bool operator==(const PropertyTable&) const = default;
    std::string ToString() const;

private:
    std::vector<Entry> entries;
};

} // namespace af::net
