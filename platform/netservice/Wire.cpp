/*
 * Turns protocol fields into bytes and back. Each reader method mirrors the writer method of the
 * same name, so a change to one side's layout or limits needs the same change on the other. Larger
 * fields are built from smaller ones: a table is a count, then a Str and a Value per entry, and
 * Value puts a one-byte tag before its payload. A failed step returns false, which the && chains
 * and early returns pass straight up, leaving the reason in error.
 */
#include "Wire.h"

#include <cmath>
#include <limits>

namespace af::net {

// ---- writer

bool WireWriter::Fail(const char* name, const char* what) {
    // Replaces any earlier message, whereas the reader keeps its first one.
    error = std::string(name) + ": " + what;
    return false;
}

bool WireWriter::Range(long long v, long long lo, long long hi, const char* name) {
    return (v >= lo && v <= hi) || Fail(name, "out of range");
}

bool WireWriter::Count(std::size_t n, long long lo, long long hi, const char* name) {
    // The 0xFFFF test holds whatever hi allows: a count of 65536 cast to 16 bits would be written
    // as 0.
    if (static_cast<long long>(n) < lo || static_cast<long long>(n) > hi || n > 0xFFFF) return Fail(name, "count out of range");
    return PutLe(static_cast<std::uint16_t>(n));
}

bool WireWriter::F32(const float& v, long long lo, long long hi, const char* name) {
    // Written as a negated in-range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(v >= static_cast<float>(lo) && v <= static_cast<float>(hi))) return Fail(name, "out of range");
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return PutLe(bits);
}

bool WireWriter::Str(const std::string& v, long long lo, long long hi, const char* name) {
    return Count(v.size(), lo, hi, name) && Put(v.data(), v.size());
}

bool WireWriter::Blob(const std::vector<std::uint8_t>& v, long long lo, long long hi, const char* name) {
    return Count(v.size(), lo, hi, name) && Put(v.data(), v.size());
}

bool WireWriter::Vec(const NetVector3& v, long long, long long, const char* name) {
    // The caller's bounds are ignored in favour of this one. As a power of two it converts to
    // float exactly, and it also shuts out infinities.
    constexpr long long big = 1LL << 40;
    return F32(v.x, -big, big, name) && F32(v.y, -big, big, name) && F32(v.z, -big, big, name);
}

// Bounds each component on its own; the length of the four together is not checked.
bool WireWriter::Rot(const NetRotation& v, long long, long long, const char* name) {
    return F32(v.x, -2, 2, name) && F32(v.y, -2, 2, name) && F32(v.z, -2, 2, name) && F32(v.w, -2, 2, name);
}

bool WireWriter::Value(const NetValue& v, const char* name) {
    // The ValueType number itself goes on the wire, so renumbering the enum changes the encoding.
    std::uint8_t tag = static_cast<std::uint8_t>(TypeOf(v));
    Put(&tag, 1);
    switch (TypeOf(v)) {
    case ValueType::Null: return true;
    case ValueType::Int: return PutLe(static_cast<std::uint32_t>(std::get<std::int32_t>(v)));
    case ValueType::Float: {
        // Values carry any float the game holds, infinities included; NaN stays NaN.
        std::uint32_t bits;
        float f = std::get<float>(v);
        std::memcpy(&bits, &f, 4);
        return PutLe(bits);
    }
    case ValueType::Bool: return Bool(std::get<bool>(v), 0, 1, name);
    case ValueType::String: return Str(std::get<std::string>(v), 0, kMaxStringValueBytes, name);
    case ValueType::Vector: return Vec(std::get<NetVector3>(v), 0, 0, name);
    case ValueType::Rotation: return Rot(std::get<NetRotation>(v), 0, 0, name);
    }
    return Fail(name, "unknown value type");
}

bool WireWriter::Props(const PropertyTable& v, long long lo, long long hi, const char* name) {
    if (!Count(v.Size(), lo, hi, name)) return false;
    for (const auto& [key, value] : v.Entries())
        if (!Str(key, 1, kMaxKeyBytes, name) || !Value(value, name)) return false;
    return true;
}

bool WireWriter::Values(const ValueList& v, long long lo, long long hi, const char* name) {
    if (!Count(v.size(), lo, hi, name)) return false;
    for (const auto& value : v)
        if (!Value(value, name)) return false;
    return true;
}

// lo and hi bound the number of strings; each string must itself be 1 to kMaxKeyBytes long, so an
// empty one is refused.
bool WireWriter::Strs(const std::vector<std::string>& v, long long lo, long long hi, const char* name) {
    if (!Count(v.size(), lo, hi, name)) return false;
    for (const auto& s : v)
        if (!Str(s, 1, kMaxKeyBytes, name)) return false;
    return true;
}

// ---- reader

bool WireReader::Fail(const char* name, const std::string& what) {
    // Keeps the first failure, the one nearest the cause, when a caller adds its own afterwards.
    if (error.empty()) error = std::string(name) + ": " + what;
    return false;
}

bool WireReader::Take(void* out, std::size_t size, const char* name) {
    // pos never passes in.size(), so the subtraction cannot wrap. On a short read nothing is
    // copied and pos stays where it was.
    if (in.size() - pos < size) return Fail(name, "truncated");
    std::memcpy(out, in.data() + pos, size);
    pos += size;
    return true;
}

bool WireReader::Range(long long v, long long lo, long long hi, const char* name) {
    return (v >= lo && v <= hi) || Fail(name, "value " + std::to_string(v) + " outside [" + std::to_string(lo) + ", " + std::to_string(hi) + "]");
}

bool WireReader::Count(std::uint16_t& n, long long lo, long long hi, const char* name) {
    return TakeLe(n, name) && Range(n, lo, hi, name);
}

// The value is stored before its range is tested, so after a false return v may hold the refused
// number.
bool WireReader::U8(std::uint8_t& v, long long lo, long long hi, const char* name) { return Take(&v, 1, name) && Range(v, lo, hi, name); }
bool WireReader::U16(std::uint16_t& v, long long lo, long long hi, const char* name) { return TakeLe(v, name) && Range(v, lo, hi, name); }
bool WireReader::U32(std::uint32_t& v, long long lo, long long hi, const char* name) { return TakeLe(v, name) && Range(v, lo, hi, name); }

bool WireReader::I32(std::int32_t& v, long long lo, long long hi, const char* name) {
    std::uint32_t raw = 0;
    if (!TakeLe(raw, name)) return false;
    v = static_cast<std::int32_t>(raw);
    return Range(v, lo, hi, name);
}

bool WireReader::F32(float& v, long long lo, long long hi, const char* name) {
    std::uint32_t bits = 0;
    if (!TakeLe(bits, name)) return false;
    std::memcpy(&v, &bits, 4);
    // NaN fails both comparisons, so it is refused here.
    return (v >= static_cast<float>(lo) && v <= static_cast<float>(hi)) || Fail(name, "float out of range");
}

bool WireReader::Bool(bool& v, long long, long long, const char* name) {
    std::uint8_t b = 0;
    if (!Take(&b, 1, name)) return false;
    // Accepting only 0 and 1 leaves each bool a single encoding; v is untouched on refusal.
    if (b > 1) return Fail(name, "bool not 0 or 1");
    v = b == 1;
    return true;
}

bool WireReader::Str(std::string& v, long long lo, long long hi, const char* name) {
    std::uint16_t n = 0;
    if (!Count(n, lo, hi, name)) return false;
    // The count is within its limit, but the bytes may not be there: n = 10 with 4 remaining must
    // stop here, before assign reads past the input.
    if (Remaining() < n) return Fail(name, "truncated");
    v.assign(reinterpret_cast<const char*>(in.data() + pos), n);
    pos += n;
    return true;
}

bool WireReader::Blob(std::vector<std::uint8_t>& v, long long lo, long long hi, const char* name) {
    std::uint16_t n = 0;
    if (!Count(n, lo, hi, name)) return false;
    if (Remaining() < n) return Fail(name, "truncated");
    v.assign(in.data() + pos, in.data() + pos + n);
    pos += n;
    return true;
}

bool WireReader::Vec(NetVector3& v, long long, long long, const char* name) {
    constexpr long long big = 1LL << 40;
    return F32(v.x, -big, big, name) && F32(v.y, -big, big, name) && F32(v.z, -big, big, name);
}

bool WireReader::Rot(NetRotation& v, long long, long long, const char* name) {
    return F32(v.x, -2, 2, name) && F32(v.y, -2, 2, name) && F32(v.z, -2, 2, name) && F32(v.w, -2, 2, name);
}

// v is assigned only after the payload has decoded, so a failure leaves its old value in place.
bool WireReader::Value(NetValue& v, const char* name) {
    std::uint8_t tag = 0;
    if (!Take(&tag, 1, name)) return false;
    switch (static_cast<ValueType>(tag)) {
    case ValueType::Null: v = std::monostate{}; return true;
    case ValueType::Int: {
        std::uint32_t raw = 0;
        if (!TakeLe(raw, name)) return false;
        v = static_cast<std::int32_t>(raw);
        return true;
    }
    case ValueType::Float: {
        std::uint32_t bits = 0;
        if (!TakeLe(bits, name)) return false;
        float f;
        std::memcpy(&f, &bits, 4);
        v = f;
        return true;
    }
    case ValueType::Bool: { bool b = false; if (!Bool(b, 0, 1, name)) return false; v = b; return true; }
    case ValueType::String: { std::string s; if (!Str(s, 0, kMaxStringValueBytes, name)) return false; v = std::move(s); return true; }
    case ValueType::Vector: { NetVector3 x; if (!Vec(x, 0, 0, name)) return false; v = x; return true; }
    case ValueType::Rotation: { NetRotation r; if (!Rot(r, 0, 0, name)) return false; v = r; return true; }
    }
    // Reached when the tag matches no case. The length of such a value is unknown, so it cannot be
    // skipped.
    return Fail(name, "unknown value type " + std::to_string(tag));
}

bool WireReader::Props(PropertyTable& v, long long lo, long long hi, const char* name) {
    std::uint16_t n = 0;
    if (!Count(n, lo, hi, name)) return false;
    v.Clear();
    auto& entries = v.MutableEntries();
    // n has already passed the hi check, so the field's limit also bounds this reservation, made
    // before any entry is read.
    entries.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        std::string key;
        NetValue value;
        if (!Str(key, 1, kMaxKeyBytes, name) || !Value(value, name)) return false;
        // Entries are appended directly to the table's storage, so uniqueness has to be checked
        // here: a second "hp" fails the whole table.
        if (v.Has(key)) return Fail(name, "duplicate key '" + key + "'");
        entries.emplace_back(std::move(key), std::move(value));
    }
    return true;
}

bool WireReader::Values(ValueList& v, long long lo, long long hi, const char* name) {
    std::uint16_t n = 0;
    if (!Count(n, lo, hi, name)) return false;
    v.clear();
    v.reserve(n);
    // Each element is added first and filled in place, so after a failure the list still ends with
    // the unfilled one.
    for (std::uint16_t i = 0; i < n; ++i)
        if (!Value(v.emplace_back(), name)) return false;
    return true;
}

bool WireReader::Strs(std::vector<std::string>& v, long long lo, long long hi, const char* name) {
    std::uint16_t n = 0;
    if (!Count(n, lo, hi, name)) return false;
    v.clear();
    for (std::uint16_t i = 0; i < n; ++i)
        if (!Str(v.emplace_back(), 1, kMaxKeyBytes, name)) return false;
    return true;
}

// Measures by really encoding: a table with the one key "hp" and an Int value takes 2 bytes for
// the count, 2 + 2 for the key and 1 + 4 for the value, 11 in all. The buffer is kept per thread,
// so repeated calls reuse its capacity.
std::size_t WireSize(const PropertyTable& table) {
    thread_local std::vector<std::uint8_t> buffer;
    buffer.clear();
    WireWriter writer(buffer);
    writer.Props(table, 0, 0xFFFF, "table");
    return buffer.size();
}

} // namespace af::net
