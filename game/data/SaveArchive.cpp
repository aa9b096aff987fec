/*
 * Encodes values into the binary save form and decodes them in two stages. ParseSaveFile checks
 * the header and checksum, then Parser walks the payload recursively into a tree of SaveNode that
 * owns its data; ReadArchive binds those nodes to typed fields. Writing runs the other way:
 * WriteArchive appends kinds, names and values to a string, and WrapSavePayload adds the header
 * once the payload is complete, because length and checksum depend on it. Numbers are stored
 * lowest byte first, whatever the machine's own order.
 */
#include "SaveArchive.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace Assets::Scripts {

namespace SaveFormat {

// The words go into error messages. The final return covers a value cast from a number outside the
// enumeration.
const char* TagName(Tag tag) {
    switch (tag) {
    case Tag::Bool: return "bool";
    case Tag::Int32: return "int";
    case Tag::Float32: return "float";
    case Tag::Text: return "text";
    case Tag::Enum: return "enumeration";
    case Tag::Record: return "record";
    case Tag::Array: return "array";
    }
    return "unknown";
}

// The usual reflected CRC-32, one table lookup per byte. Empty input gives 0.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            // Runs one byte through eight single-bit steps. For i = 128, seven shifts bring the
            // bit down to 1 and the eighth yields 0xEDB88320 itself.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace SaveFormat

using SaveFormat::Tag;

// Linear search in file order. The pointer refers into `fields` and holds only while that vector
// is unchanged.
const SaveNode* SaveNode::Field(std::string_view name) const {
    for (size_t i = 0; i < fieldNames.size(); ++i)
        if (fieldNames[i] == name) return &fields[i];
    return nullptr;
}

namespace {

// Reads the payload front to back. Every length and count is checked against the bytes that
// remain before anything is allocated for it.
class Parser {
public:
    explicit Parser(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    SaveNode Root() {
        SaveNode root = Value(0);
        if (root.tag != Tag::Record) Fail("the root value is a " + std::string(SaveFormat::TagName(root.tag)) + ", not a record");
        // The root has to use up the payload, so data appended after a complete record is an
        // error.
        if (pos != bytes.size()) Fail(std::to_string(bytes.size() - pos) + " stray bytes after the root record");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw SaveFormatError("malformed save data at byte " + std::to_string(pos) + ": " + what);
    }

    // `pos` never passes the end, because reads go through Need first; the subtraction therefore
    // cannot wrap.
    size_t Remaining() const { return bytes.size() - pos; }
    void Need(size_t n, const char* what) const {
        if (Remaining() < n) Fail(std::string("the data ends inside ") + what);
    }
    std::uint8_t U8(const char* what) {
        Need(1, what);
        return bytes[pos++];
    }
    std::uint16_t U16(const char* what) {
        Need(2, what);
        // Lowest byte first: 34 12 reads as 0x1234.
        std::uint16_t v = static_cast<std::uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
        pos += 2;
        return v;
    }
    std::uint32_t U32(const char* what) {
        Need(4, what);
        std::uint32_t v = 0;
        // Starts at the highest byte and shifts down to the lowest: 01 02 00 00 gives 0x0201,
        // which is 513.
        for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[pos + static_cast<size_t>(i)];
        pos += 4;
        return v;
    }
    // Copies the bytes out, so the tree does not depend on the input buffer.
    std::string Bytes(size_t n, const char* what) {
        Need(n, what);
        std::string s(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
        return s;
    }
    std::string Name(const char* what) {
        const std::uint8_t length = U8(what);
        if (length == 0) Fail(std::string("empty ") + what);
        return Bytes(length, what);
    }

    // Parses one value and, through recursion, whatever it contains. The root has depth 0, so
    // depth 16 is still accepted and 17 fails, which keeps the call stack bounded.
    SaveNode Value(int depth) {
        if (depth > SaveFormat::MaxDepth) Fail("values nested deeper than " + std::to_string(SaveFormat::MaxDepth));
        // Counted over the whole tree, not per container. A node takes far more memory than the
        // two bytes a small value needs in the file, so the file size alone would be a loose
        // bound.
        if (++nodes > SaveFormat::MaxNodes) Fail("more than " + std::to_string(SaveFormat::MaxNodes) + " values");
        SaveNode node;
        const std::uint8_t tag = U8("a value's kind");
        switch (static_cast<Tag>(tag)) {
        case Tag::Bool: {
            node.tag = Tag::Bool;
            const std::uint8_t b = U8("a bool");
            // Other bytes are refused, so a bool has exactly one encoding for each state.
            if (b > 1) Fail("bool value " + std::to_string(b) + " is neither 0 nor 1");
            node.boolValue = b == 1;
            break;
        }
        case Tag::Int32:
            node.tag = Tag::Int32;
            node.intValue = static_cast<std::int32_t>(U32("an int"));
            break;
        case Tag::Float32:
            node.tag = Tag::Float32;
            // The bit pattern is taken as it is; NaN and infinity get through here and are refused
            // when bound to a field.
            node.floatValue = std::bit_cast<float>(U32("a float"));
            break;
        case Tag::Text: {
            node.tag = Tag::Text;
            const std::uint32_t length = U32("a text's length");
            if (length > SaveFormat::MaxTextLength) Fail("a text of " + std::to_string(length) + " bytes");
            node.text = Bytes(length, "a text");
            break;
        }
        case Tag::Enum:
            node.tag = Tag::Enum;
            node.text = Name("an enumeration's type name");
            // The parser does not know the enumerations, so type name and range are checked later,
            // during binding.
            node.intValue = static_cast<std::int32_t>(U32("an enumeration value"));
            break;
        case Tag::Record: {
            node.tag = Tag::Record;
            node.text = Name("a record's type name");
            const std::uint16_t count = U16("a record's field count");
            // Each field takes at least a name length, one name byte and a value kind.
            if (count > Remaining() / 3) Fail("a record claims " + std::to_string(count) + " fields");
            // A claimed count only reserves this much up front; further growth follows fields that
            // were really parsed.
            node.fieldNames.reserve(std::min<size_t>(count, 64));
            node.fields.reserve(std::min<size_t>(count, 64));
            for (std::uint16_t i = 0; i < count; ++i) {
                std::string fieldName = Name("a field name");
                // Checked before the value is parsed. Field returns the first match, so a second
                // field of the same name would otherwise go unnoticed.
                if (node.Field(fieldName)) Fail("field " + fieldName + " appears twice in " + node.text);
                SaveNode value = Value(depth + 1);
                // Name and value are added together after the value succeeded, keeping
                // fieldNames[i] paired with fields[i].
                node.fieldNames.push_back(std::move(fieldName));
                node.fields.push_back(std::move(value));
            }
            break;
        }
        case Tag::Array: {
            node.tag = Tag::Array;
            const std::uint32_t count = U32("an array's length");
            // Each element takes at least two bytes (kind and the smallest value).
            if (count > Remaining() / 2) Fail("an array claims " + std::to_string(count) + " elements");
            node.items.reserve(std::min<size_t>(count, 1024));
            for (std::uint32_t i = 0; i < count; ++i) node.items.push_back(Value(depth + 1));
            break;
        }
        default:
            // Steps back so that the message gives the offset of the kind byte, not of the one
            // after it.
            --pos;
            Fail("unknown value kind " + std::to_string(tag));
        }
        return node;
    }

    // Borrowed from the caller for the duration of the parse.
    std::span<const std::uint8_t> bytes;
    size_t pos = 0;
    size_t nodes = 0;
};

// The caller guarantees four readable bytes. Casting before the shift keeps a top byte above 127
// from producing a negative int.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The inverse of ReadU32: 513 is appended as 01 02 00 00. Header and payload writing share it.
void AppendU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

} // namespace

SaveNode ParseSavePayload(std::span<const std::uint8_t> payload) { return Parser(payload).Root(); }

// Checks run in dependency order: the size test must precede any access to header bytes, and the
// exact length must hold before the checksum is worth computing.
SaveNode ParseSaveFile(std::span<const std::uint8_t> bytes) {
    using namespace SaveFormat;
    if (bytes.size() > MaxFileSize)
        throw SaveFormatError("malformed save data: the file has " + std::to_string(bytes.size()) +
                              " bytes, more than " + std::to_string(MaxFileSize));
    if (bytes.size() < HeaderSize) throw SaveFormatError("malformed save data: the file is shorter than its header");
    if (std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
        throw SaveFormatError("malformed save data: not an Armorfall save file");
    const std::uint16_t version = static_cast<std::uint16_t>(bytes[4] | (bytes[5] << 8));
    if (version != Version)
        throw SaveFormatError("malformed save data: format version " + std::to_string(version) +
                              ", this game reads version " + std::to_string(Version));
    // Written as zeros by every version so far; anything else is damage or a writer we do not
    // know, and a later version that gives them a meaning raises the version as well.
    if (bytes[6] != 0 || bytes[7] != 0)
        throw SaveFormatError("malformed save data: the reserved bytes of the header are not zero");
    const std::uint32_t length = ReadU32(bytes.data() + 8);
    const std::uint32_t crc = ReadU32(bytes.data() + 12);
    // Must match exactly, so both a cut-off file and one with extra bytes fail: 116 bytes in total
    // require an announced 100. The header-size check above keeps the subtraction from wrapping.
    if (length != bytes.size() - HeaderSize)
        throw SaveFormatError("malformed save data: the header announces " + std::to_string(length) +
                              " bytes of data, the file holds " + std::to_string(bytes.size() - HeaderSize));
    const auto payload = bytes.subspan(HeaderSize);
    // Covers the payload only; the header fields are checked one by one above.
    if (Crc32(payload) != crc) throw SaveFormatError("malformed save data: checksum mismatch");
    return ParseSavePayload(payload);
}

// Appends the header in the order ParseSaveFile reads it: magic at 0, version at 4, two zero bytes
// at 6, length at 8, checksum at 12, payload from 16. The payload must be finished by now.
std::string WrapSavePayload(const std::string& payload) {
    using namespace SaveFormat;
    std::string out(Magic, sizeof Magic);
    out.push_back(static_cast<char>(Version & 0xFFu));
    out.push_back(static_cast<char>(Version >> 8));
    out.push_back(0);
    out.push_back(0);
    AppendU32(out, static_cast<std::uint32_t>(payload.size()));
    const auto* data = reinterpret_cast<const std::uint8_t*>(payload.data());
    AppendU32(out, Crc32({data, payload.size()}));
    out += payload;
    return out;
}

void WriteArchive::Write(bool value) {
    PutTag(Tag::Bool);
    out.push_back(value ? 1 : 0);
}

// Negative values go through their unsigned form: -1 is stored as FF FF FF FF and the parser's
// cast turns it back.
void WriteArchive::Write(std::int32_t value) {
    PutTag(Tag::Int32);
    PutI32(value);
}

// Stores the bits, not a decimal text, so no precision is lost: 1.0 becomes 00 00 80 3F.
void WriteArchive::Write(float value) {
    PutTag(Tag::Float32);
    PutU32(std::bit_cast<std::uint32_t>(value));
}

void WriteArchive::Write(const std::string& value) {
    // The same limit as the parser's, so a text that can be written can also be read. It is tested
    // before the kind byte goes out, and counts bytes, not characters.
    if (value.size() > SaveFormat::MaxTextLength)
        throw std::length_error("a saved text is longer than " + std::to_string(SaveFormat::MaxTextLength) + " bytes");
    PutTag(Tag::Text);
    PutU32(static_cast<std::uint32_t>(value.size()));
    out += value;
}

// The length takes a single byte, hence the limit of 255, and the parser refuses empty names.
// "gold" becomes 04 followed by its four letters.
void WriteArchive::WriteName(std::string_view name) {
    if (name.empty() || name.size() > 255) throw std::length_error("a save name must have 1 to 255 bytes");
    out.push_back(static_cast<char>(name.size()));
    out.append(name);
}

void WriteArchive::PutU16(std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFFu));
    out.push_back(static_cast<char>(v >> 8));
}

void WriteArchive::PutU32(std::uint32_t v) { AppendU32(out, v); }

// Binding errors name the field's path, since the tree no longer knows byte offsets.
void ReadArchive::Fail(const std::string& where, const std::string& what) {
    throw SaveFormatError("malformed save data: " + where + ": " + what);
}

// Kinds are not converted: an int stored where a float is expected is an error, so changing a
// field's type makes existing files unreadable.
void ReadArchive::Expect(const SaveNode& node, Tag tag, const std::string& where) {
    if (node.tag != tag)
        Fail(where, std::string("expected a ") + SaveFormat::TagName(tag) + ", found a " + SaveFormat::TagName(node.tag));
}

// Call after Expect: `text` is a type name only for an enumeration or a record, and in a text node
// it is the text itself.
void ReadArchive::ExpectTypeName(const SaveNode& node, std::string_view name, const std::string& where) {
    if (node.text != name) Fail(where, "expected a " + std::string(name) + ", found a " + node.text);
}

// As in the overloads below, the checks come before the assignment, so a failed read leaves
// `value` as it was.
void ReadArchive::Read(const SaveNode& node, bool& value, const std::string& where) {
    Expect(node, Tag::Bool, where);
    value = node.boolValue;
}

void ReadArchive::Read(const SaveNode& node, std::int32_t& value, const std::string& where) {
    Expect(node, Tag::Int32, where);
    value = node.intValue;
}

void ReadArchive::Read(const SaveNode& node, float& value, const std::string& where) {
    Expect(node, Tag::Float32, where);
    // No stored quantity of the game is infinite or undefined; NaN gold would pass every
    // price check.
    if (!std::isfinite(node.floatValue)) Fail(where, "the float is not a finite number");
    value = node.floatValue;
}

void ReadArchive::Read(const SaveNode& node, std::string& value, const std::string& where) {
    Expect(node, Tag::Text, where);
    value = node.text;
}

} // namespace Assets::Scripts
