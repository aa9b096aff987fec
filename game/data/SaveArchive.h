#pragma once
// The save file's encoding: a self-describing binary graph. Every record carries its type name
// and its fields by name in declaration order; every value carries its kind. A record type
// describes itself once, in a member template `Serialize(Archive&)` that calls
// `ar("fieldName", field)` per field; WriteArchive and ReadArchive both run that one function.
//
// Reading is two steps: the bytes are parsed into a bounded tree (ParseSaveFile, every count,
// length and depth checked against what is left of the input), then the tree is bound onto the
// records. Binding skips fields the record does not know, keeps the defaults of fields the file
// lacks, and rejects wrong kinds, wrong type names and enumeration values out of range.
// The layout is described in docs/save-format.md.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "EnumTraits.h"

namespace Assets::Scripts {

// The bytes are not a well-formed save graph (truncated, corrupt, out of range).
class SaveFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes are a well-formed graph whose root is not the record asked for.
class SaveRootError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace SaveFormat {
inline constexpr char Magic[4] = {'A', 'F', 'S', 'V'};
inline constexpr std::uint16_t Version = 1;
inline constexpr size_t HeaderSize = 16;  // magic, version, reserved, payload length, CRC-32

// Limits far above any real save; they bound what a hostile file can make the reader allocate.
inline constexpr size_t MaxFileSize = 1u << 20;
inline constexpr size_t MaxNodes = 100000;
inline constexpr int MaxDepth = 16;
inline constexpr size_t MaxTextLength = 4096;

enum class Tag : std::uint8_t {
    Bool = 1,
    Int32 = 2,
    Float32 = 3,
    Text = 4,
    Enum = 5,
    Record = 6,
    Array = 7,
};
const char* TagName(Tag tag);

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);
} // namespace SaveFormat

// One parsed value. Records keep their fields in file order (fieldNames[i] names fields[i]);
// names are unique within a record.
struct SaveNode {
    SaveFormat::Tag tag = SaveFormat::Tag::Bool;
    bool boolValue = false;
    std::int32_t intValue = 0;  // Int32 and Enum
    float floatValue = 0.0f;
    std::string text;  // Text value, or the type name of an Enum or Record
    std::vector<std::string> fieldNames;
    std::vector<SaveNode> fields;
    std::vector<SaveNode> items;

    const SaveNode* Field(std::string_view name) const;
};

// Header and payload checks, then the tree. Throws SaveFormatError with the offset and reason.
SaveNode ParseSaveFile(std::span<const std::uint8_t> bytes);
// The payload alone (no header), for the fuzzer and the header-less tests.
SaveNode ParseSavePayload(std::span<const std::uint8_t> payload);
// Header + payload around an encoded root value.
std::string WrapSavePayload(const std::string& payload);

template <typename T>
concept SaveRecord = requires { T::TypeName; };

class WriteArchive {
public:
    explicit WriteArchive(std::string& out) : out(out) {}

    template <typename T>
    void operator()(const char* name, const T& value) {
        WriteName(name);
        Write(value);
    }

    void Write(bool value);
    void Write(std::int32_t value);
    void Write(float value);
    void Write(const std::string& value);

    template <typename E>
        requires std::is_enum_v<E>
    void Write(E value) {
        PutTag(SaveFormat::Tag::Enum);
        WriteName(EnumTraits<E>::name);
        PutI32(static_cast<std::int32_t>(value));
    }

    template <typename T>
    void Write(const std::vector<T>& values) {
        PutTag(SaveFormat::Tag::Array);
        PutU32(static_cast<std::uint32_t>(values.size()));
        for (const T& v : values) Write(v);
    }

    template <SaveRecord T>
    void Write(const T& record) {
        PutTag(SaveFormat::Tag::Record);
        WriteName(T::TypeName);
        PutU16(static_cast<std::uint16_t>(CountFields<T>()));
        // Serialize takes a mutable reference because the reader shares it; writing only reads.
        const_cast<T&>(record).Serialize(*this);
    }

private:
    struct FieldCounter {
        int count = 0;
        template <typename U>
        void operator()(const char*, U&) { ++count; }
    };
    template <typename T>
    static int CountFields() {
        T probe{};
        FieldCounter counter;
        probe.Serialize(counter);
        return counter.count;
    }

    void WriteName(std::string_view name);
    void PutTag(SaveFormat::Tag tag) { out.push_back(static_cast<char>(tag)); }
    void PutU16(std::uint16_t v);
    void PutU32(std::uint32_t v);
    void PutI32(std::int32_t v) { PutU32(static_cast<std::uint32_t>(v)); }

    std::string& out;
};

class ReadArchive {
public:
    // `path` names the record in error messages ("SaveData.Tanks[2]").
    ReadArchive(const SaveNode& record, std::string path) : record(record), path(std::move(path)) {}

    template <typename T>
    void operator()(const char* name, T& value) {
        const SaveNode* node = record.Field(name);
        if (!node) return;  // an older file: the field keeps its default
        Read(*node, value, path + "." + name);
    }

    static void Read(const SaveNode& node, bool& value, const std::string& where);
    static void Read(const SaveNode& node, std::int32_t& value, const std::string& where);
    static void Read(const SaveNode& node, float& value, const std::string& where);
    static void Read(const SaveNode& node, std::string& value, const std::string& where);

    template <typename E>
        requires std::is_enum_v<E>
    static void Read(const SaveNode& node, E& value, const std::string& where) {
        Expect(node, SaveFormat::Tag::Enum, where);
        ExpectTypeName(node, EnumTraits<E>::name, where);
        if (!EnumInRange<E>(node.intValue))
            Fail(where, "value " + std::to_string(node.intValue) + " is not a " +
                            std::string(EnumTraits<E>::name));
        value = static_cast<E>(node.intValue);
    }

    template <typename T>
    static void Read(const SaveNode& node, std::vector<T>& values, const std::string& where) {
        Expect(node, SaveFormat::Tag::Array, where);
        std::vector<T> read(node.items.size());
        for (size_t i = 0; i < node.items.size(); ++i)
            Read(node.items[i], read[i], where + "[" + std::to_string(i) + "]");
        values = std::move(read);
    }

    template <SaveRecord T>
    static void Read(const SaveNode& node, T& record, const std::string& where) {
        Expect(node, SaveFormat::Tag::Record, where);
        ExpectTypeName(node, T::TypeName, where);
        ReadArchive fields(node, where);
        record.Serialize(fields);
    }

    [[noreturn]] static void Fail(const std::string& where, const std::string& what);

private:
    static void Expect(const SaveNode& node, SaveFormat::Tag tag, const std::string& where);
    static void ExpectTypeName(const SaveNode& node, std::string_view name, const std::string& where);

    const SaveNode& record;
    std::string path;
};

// A whole file holding one record as its root.
template <SaveRecord T>
std::string EncodeSaveFile(const T& root) {
    std::string payload;
    WriteArchive(payload).Write(root);
    return WrapSavePayload(payload);
}

// Binds a parsed root onto T. A root of another record type throws SaveRootError; anything
// malformed below it throws SaveFormatError.
template <SaveRecord T>
T BindSaveRoot(const SaveNode& root) {
    if (root.tag == SaveFormat::Tag::Record && root.text != T::TypeName)
        throw SaveRootError("the file's root object is a " + root.text + ", not a " + T::TypeName);
    T value{};
    ReadArchive::Read(root, value, std::string(T::TypeName));
    return value;
}

template <SaveRecord T>
T DecodeSaveFile(std::span<const std::uint8_t> bytes) {
    return BindSaveRoot<T>(ParseSaveFile(bytes));
}

} // namespace Assets::Scripts
