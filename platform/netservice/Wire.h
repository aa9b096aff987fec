/*
 * Encodes, decodes, describes or measures a record from a single list of its fields. That works
 * because a field call has the same shape in each class: value, low bound, high bound, name, with
 * a bool result that lets the first failure stop the record. The writer appends to a vector it
 * only refers to, and the reader moves forward through bytes it does not own, so both must outlive
 * the serialiser. The size helpers run the writer into a scratch buffer and return its length.
 */
#pragma once
// The byte encoding of protocol fields. Every message's Serialize (Protocol.h) runs on one of
// three serialisers with the same methods: WireWriter appends bytes, WireReader takes them out
// with bounds and range checks, WireDescriber writes the field list that the protocol hash is
// taken from. Little-endian, fixed-width numbers; strings and lists carry a 16-bit count.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "NetValue.h"

namespace af::net {

// Bounds that belong to the encoding itself, whatever the server's settings.
inline constexpr int kMaxKeyBytes = 64;
// Applies to a string inside a NetValue; a direct Str field is held to the bounds given in its own
// call.
inline constexpr int kMaxStringValueBytes = 1024;
inline constexpr int kMaxTableEntries = 256;
inline constexpr int kMaxValueListEntries = 64;

// A false result does not take back bytes already appended: Value, for one, puts its tag before it
// checks the payload.
class WireWriter {
public:
    explicit WireWriter(std::vector<std::uint8_t>& out) : out(out) {}

    bool U8(const std::uint8_t& v, long long lo, long long hi, const char* name) { return Range(v, lo, hi, name) && Put(&v, 1); }
    bool U16(const std::uint16_t& v, long long lo, long long hi, const char* name) { return Range(v, lo, hi, name) && PutLe(v); }
    bool U32(const std::uint32_t& v, long long lo, long long hi, const char* name) { return Range(v, lo, hi, name) && PutLe(v); }
    bool I32(const std::int32_t& v, long long lo, long long hi, const char* name) { return Range(v, lo, hi, name) && PutLe(static_cast<std::uint32_t>(v)); }
    bool F32(const float& v, long long lo, long long hi, const char* name);
    // The bounds and name go unused, but keep the signature the same as in the other serialisers,
    // so one Serialize body fits them all.
    bool Bool(const bool& v, long long, long long, const char*) { std::uint8_t b = v ? 1 : 0; return Put(&b, 1); }
    bool Str(const std::string& v, long long lo, long long hi, const char* name);
    bool Blob(const std::vector<std::uint8_t>& v, long long lo, long long hi, const char* name);
    bool Vec(const NetVector3& v, long long, long long, const char* name);
    bool Rot(const NetRotation& v, long long, long long, const char* name);
    bool Value(const NetValue& v, const char* name);
    bool Props(const PropertyTable& v, long long lo, long long hi, const char* name);
    bool Values(const ValueList& v, long long lo, long long hi, const char* name);
    bool Strs(const std::vector<std::string>& v, long long lo, long long hi, const char* name);
    template <class T>
    bool List(const std::vector<T>& v, long long lo, long long hi, const char* name) {
        if (!Count(v.size(), lo, hi, name)) return false;
        // The reader fills records through the same Serialize call, hence the const_cast here; the
        // writer's own methods take each field by const reference.
        for (const T& item : v)
            if (!const_cast<T&>(item).Serialize(*this)) return false;
        return true;
    }

    const std::string& Error() const { return error; }

private:
    template <class T>
    bool PutLe(T v) {
        std::uint8_t bytes[sizeof(T)];
        // Shifting instead of copying memory gives the same bytes on any machine: the 16-bit 5055
        // (0x13BF) goes out as BF 13.
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
        return Put(bytes, sizeof(T));
    }
    // data must not point into out itself, since insert may move that storage.
    bool Put(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), p, p + size);
        return true;
    }
    bool Range(long long v, long long lo, long long hi, const char* name);
    bool Count(std::size_t n, long long lo, long long hi, const char* name);
    bool Fail(const char* name, const char* what);

    std::vector<std::uint8_t>& out;
    std::string error;
};

// A failed read can leave pos partway through a message, as a refused U8 has already been
// consumed, so reading cannot resume from there.
class WireReader {
public:
    explicit WireReader(std::span<const std::uint8_t> in) : in(in) {}

    bool U8(std::uint8_t& v, long long lo, long long hi, const char* name);
    bool U16(std::uint16_t& v, long long lo, long long hi, const char* name);
    bool U32(std::uint32_t& v, long long lo, long long hi, const char* name);
    bool I32(std::int32_t& v, long long lo, long long hi, const char* name);
    bool F32(float& v, long long lo, long long hi, const char* name);
    bool Bool(bool& v, long long, long long, const char* name);
    bool Str(std::string& v, long long lo, long long hi, const char* name);
    bool Blob(std::vector<std::uint8_t>& v, long long lo, long long hi, const char* name);
    bool Vec(NetVector3& v, long long, long long, const char* name);
    bool Rot(NetRotation& v, long long, long long, const char* name);
    bool Value(NetValue& v, const char* name);
    bool Props(PropertyTable& v, long long lo, long long hi, const char* name);
    bool Values(ValueList& v, long long lo, long long hi, const char* name);
    bool Strs(std::vector<std::string>& v, long long lo, long long hi, const char* name);
    template <class T>
    bool List(std::vector<T>& v, long long lo, long long hi, const char* name) {
        std::uint16_t n = 0;
        if (!Count(n, lo, hi, name)) return false;
        v.clear();
        // There is no reserve: the vector grows as records decode, so a large count with too
        // little data stops at the first record that fails.
        for (std::uint16_t i = 0; i < n; ++i)
            if (!v.emplace_back().Serialize(*this)) return false;
        return true;
    }

    // A record can decode in full and still leave bytes over, so check this after the last field
    // where trailing data must be refused.
    bool AtEnd() const { return pos == in.size(); }
    std::size_t Remaining() const { return in.size() - pos; }
    const std::string& Error() const { return error; }
    bool Fail(const char* name, const std::string& what);

private:
    bool Take(void* out, std::size_t size, const char* name);
    template <class T>
    bool TakeLe(T& v, const char* name) {
        std::uint8_t bytes[sizeof(T)];
        if (!Take(bytes, sizeof(T), name)) return false;
        std::uint64_t x = 0;
        // Each byte is widened before the shift; left as a promoted int, a byte of 0x80 or more
        // moved up by 24 would not fit.
        for (std::size_t i = 0; i < sizeof(T); ++i) x |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        v = static_cast<T>(x);
        return true;
    }
    bool Range(long long v, long long lo, long long hi, const char* name);
    bool Count(std::uint16_t& n, long long lo, long long hi, const char* name);

    std::span<const std::uint8_t> in;
    std::size_t pos = 0;
    std::string error;
};

// Writes "kind name lo hi;" for every field, records included: the text the hash is taken of.
class WireDescriber {
public:
    std::string text;

// The value is ignored: U8(v, 0, 3, "kind") adds "U8 kind 0 3;". Renaming, reordering or
// rebounding a field therefore changes the text, while limits fixed inside the encoders, such as
// kMaxKeyBytes, do not appear in it.
#define AF_NET_DESCRIBE_KIND(kind, type)                                                  \
    bool kind(const type&, long long lo, long long hi, const char* name) {                \
        text += #kind " " + std::string(name) + " " + std::to_string(lo) + " " + std::to_string(hi) + ";"; \
        return true;                                                                      \
    }
    AF_NET_DESCRIBE_KIND(U8, std::uint8_t)
    AF_NET_DESCRIBE_KIND(U16, std::uint16_t)
    AF_NET_DESCRIBE_KIND(U32, std::uint32_t)
    AF_NET_DESCRIBE_KIND(I32, std::int32_t)
    AF_NET_DESCRIBE_KIND(F32, float)
    AF_NET_DESCRIBE_KIND(Bool, bool)
    AF_NET_DESCRIBE_KIND(Str, std::string)
    AF_NET_DESCRIBE_KIND(Blob, std::vector<std::uint8_t>)
    AF_NET_DESCRIBE_KIND(Vec, NetVector3)
    AF_NET_DESCRIBE_KIND(Rot, NetRotation)
    AF_NET_DESCRIBE_KIND(Props, PropertyTable)
    AF_NET_DESCRIBE_KIND(Values, ValueList)
    AF_NET_DESCRIBE_KIND(Strs, std::vector<std::string>)
#undef AF_NET_DESCRIBE_KIND
    template <class T>
    bool List(const std::vector<T>&, long long lo, long long hi, const char* name) {
        text += "List " + std::string(name) + " " + std::to_string(lo) + " " + std::to_string(hi) + "{";
        // One default-made record stands for any number of items. Its fields go between the
        // braces, so a change inside the record alters the text of the list too.
        T record{};
        record.Serialize(*this);
        text += "};";
        return true;
    }
};

// Encoded sizes: what the relay's byte budgets count (a table as a field, a record as it
// travels inside a message).
std::size_t WireSize(const PropertyTable& table);
template <class T>
std::size_t WireSizeOf(const T& record) {
    // Each record type has its own buffer per thread, cleared first because the writer appends.
    // The result covers the record's own fields, not the 2-byte count of a list around it.
    thread_local std::vector<std::uint8_t> buffer;
    buffer.clear();
    WireWriter writer(buffer);
    const_cast<T&>(record).Serialize(writer);
    return buffer.size();
}

} // namespace af::net
