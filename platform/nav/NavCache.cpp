// The cache file of a built mesh and the key that names it.
//
// Layout (little-endian as written by this machine; a file from another machine fails its
// checks and is rebuilt):
//   "AFNV"  u32 format  u64 key  u32 tilesX  u32 tilesZ  f32 origin[3]  f32 tileWorldSize
//   u32 tileCount, then per tile: i32 x  i32 z  u32 size  size bytes (Detour tile data)
//   u64 checksum of everything before it
#include "platform/nav/NavBuild.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef __unix__
#include <unistd.h>
#endif

namespace af::nav {
namespace {

constexpr char Magic[4] = {'A', 'F', 'N', 'V'};
// Raise when the builder or the file layout changes: it is part of the key.
constexpr std::uint32_t FormatVersion = 1;
// Bounds the tile count taken from a file before ReadCache sizes a vector by it.
constexpr std::uint32_t MaxTiles = 1u << 16;

// Running 64-bit hash, used both for the cache key and for the file's checksum. Each byte is xored
// in and then multiplied, so order matters, and feeding data in pieces gives the same value as
// feeding it at once. Changing either number changes the keys and checksums, so existing files no
// longer match and are rebuilt.
struct Fnv {
    std::uint64_t value = 1469598103934665603ull;
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 1099511628211ull;
        }
    }
    // Hashes the raw bytes of v, padding included, so pass only types without padding; Hash copies
    // struct fields into float arrays for that reason.
    template <class T> void Value(const T& v) { Bytes(&v, sizeof v); }
};

class Writer {
public:
    // Appends the value's memory as it stands, so the width of T is the width in the file. Callers
    // cast to fixed-width types to keep to the layout above.
    template <class T> void Put(const T& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    void PutBytes(const std::vector<unsigned char>& data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    std::vector<unsigned char> bytes;
};

// Cursor over bytes it does not own; the buffer must outlive it. A failed read moves nothing and
// leaves the output as it was.
class Reader {
public:
    Reader(const unsigned char* data, size_t size) : data(data), size(size) {}
    template <class T> bool Get(T& v) {
        if (size - offset < sizeof v) return false;
        std::memcpy(&v, data + offset, sizeof v);
        offset += sizeof v;
        return true;
    }
    bool GetBytes(std::vector<unsigned char>& out, size_t count) {
        // Compares by subtraction because offset never passes size, while offset + count could
        // wrap. With size 100 and offset 96, a count of 4294967295 is refused since only 4 bytes
        // are left, and nothing is allocated for it.
        if (size - offset < count) return false;
        out.assign(data + offset, data + offset + count);
        offset += count;
        return true;
    }
    size_t Offset() const { return offset; }

private:
    const unsigned char* data;
    size_t size;
    size_t offset = 0;
};

// The size Detour's addTile will walk through for this header; it trusts the counts, we do not.
bool TileSizeMatches(const std::vector<unsigned char>& data) {
    if (data.size() < sizeof(dtMeshHeader)) return false;
    dtMeshHeader h;
    // Copied out instead of cast, so the byte buffer's alignment does not matter.
    std::memcpy(&h, data.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) return false;
    const int counts[] = {h.vertCount, h.polyCount, h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
    // A negative count would turn into a huge size_t in the products below. The upper bound of
    // 4194304 keeps the sums within int: 4 * detailTriCount reaches at most 16777216.
    for (int c : counts)
        if (c < 0 || c > (1 << 22)) return false;
    // Adds up the sections of a Detour tile in the way dtCreateNavMeshData lays them out, each
    // rounded up to 4 bytes. Ten vertices, for example, add 10 * 12 = 120 bytes and five detail
    // triangles add 20.
    const long long expected = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 3 * h.vertCount) +
                               dtAlign4(sizeof(dtPoly) * h.polyCount) + dtAlign4(sizeof(dtLink) * h.maxLinkCount) +
                               dtAlign4(sizeof(dtPolyDetail) * h.detailMeshCount) +
                               dtAlign4(sizeof(float) * 3 * h.detailVertCount) +
                               dtAlign4(4 * h.detailTriCount) + dtAlign4(sizeof(dtBVNode) * h.bvNodeCount) +
                               dtAlign4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
    return expected == static_cast<long long>(data.size());
}

} // namespace

// Any input that changes the built tiles has to be fed in here, or a file made from other input
// would pass as current. A new build setting therefore needs an entry in the field list.
std::uint64_t Hash(const NavGeometry& g, const NavSettings& s) {
    Fnv h;
    h.Value(FormatVersion);
    h.Value(DT_NAVMESH_VERSION);
    // Field by field: the struct has padding and the thread count does not change the result.
    const float fields[] = {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb,
                            s.agentMaxSlope, s.regionMinSize, s.regionMergeSize, s.edgeMaxLength,
                            s.edgeMaxError, s.detailSampleDistance, s.detailSampleMaxError};
    // queryExtents is left out as well, so changing it alone still finds the same file.
    h.Bytes(fields, sizeof fields);
    h.Value(s.tileSize);
    const std::uint64_t vertexCount = g.vertices.size();
    const std::uint64_t indexCount = g.indices.size();
    const std::uint64_t boxCount = g.obstacles.size();
    // Each count goes in ahead of its array, so values cannot move from the end of one array to
    // the start of the next and give the same byte stream.
    h.Value(vertexCount);
    h.Bytes(g.vertices.data(), g.vertices.size() * sizeof(float));
    h.Value(indexCount);
    h.Bytes(g.indices.data(), g.indices.size() * sizeof(int));
    h.Value(boxCount);
    for (const NavBox& b : g.obstacles) {
        const float v[] = {b.center.x, b.center.y, b.center.z, b.halfExtents.x, b.halfExtents.y,
                           b.halfExtents.z, b.yaw};
        h.Bytes(v, sizeof v);
    }
    return h.value;
}

// Assembles the whole file in memory, then writes it beside the target and renames it into place.
// On failure note says why, the temporary file is removed and an existing cache file stays as it
// was.
bool WriteCache(const std::string& path, std::uint64_t key, const TileGrid& grid,
                const std::vector<TileBlob>& tiles, std::string& note) {
    Writer w;
    w.bytes.reserve(64);
    for (char c : Magic) w.Put(c);
    w.Put(FormatVersion);
    w.Put(key);
    w.Put(static_cast<std::uint32_t>(grid.tilesX));
    w.Put(static_cast<std::uint32_t>(grid.tilesZ));
    for (float f : grid.origin) w.Put(f);
    w.Put(grid.tileWorldSize);
    w.Put(static_cast<std::uint32_t>(tiles.size()));
    for (const TileBlob& t : tiles) {
        w.Put(static_cast<std::int32_t>(t.x));
        w.Put(static_cast<std::int32_t>(t.z));
        w.Put(static_cast<std::uint32_t>(t.data.size()));
        w.PutBytes(t.data);
    }
    // Taken before the sum itself is appended; ReadCache likewise hashes all but the last 8 bytes.
    Fnv sum;
    sum.Bytes(w.bytes.data(), w.bytes.size());
    w.Put(sum.value);

    std::error_code ec;
    const std::filesystem::path target(path);
    // An error here is not reported on its own: without the directory the open below fails, and
    // the note comes from there.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::string temporary = path + ".tmp";
#ifdef __unix__
    // The process id keeps two processes that save the same mesh from writing into one temporary
    // file.
    temporary += "." + std::to_string(::getpid());
#endif
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(w.bytes.data()), static_cast<std::streamsize>(w.bytes.size()));
        out.flush();
        // One test covers the open, the write and the flush, since a failed stream stays failed.
        // The enclosing block closes the file before the rename.
        if (!out) {
            note = "could not write " + temporary;
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // Rename is atomic: a reader sees the old file or the whole new one, never half of it.
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        // The message is built first because the remove below overwrites ec.
        note = "could not rename " + temporary + ": " + ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

// Checks run from the whole file inwards: size, checksum, key, grid, then each tile. The caller's
// tiles are replaced only after the last check, so a refusal leaves them untouched.
bool ReadCache(const std::string& path, std::uint64_t key, const TileGrid& grid,
               std::vector<TileBlob>& tiles, std::string& note) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        note = "no cache file";
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comes to 44 bytes, so the smallest file accepted here, with no tiles, is 52 with its
    // checksum.
    const size_t headerSize = 4 + 4 + 8 + 4 + 4 + 12 + 4 + 4;
    if (bytes.size() < headerSize + 8) {
        note = "cache file truncated";
        return false;
    }
    Fnv sum;
    sum.Bytes(bytes.data(), bytes.size() - 8);
    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + bytes.size() - 8, 8);
    if (std::memcmp(bytes.data(), Magic, 4) != 0 || stored != sum.value) {
        note = "cache file damaged (bad magic or checksum)";
        return false;
    }
    // Leaves out the magic in front and the checksum behind, so a tile's size can never reach into
    // the checksum.
    Reader r(bytes.data() + 4, bytes.size() - 4 - 8);
    std::uint32_t version = 0, tilesX = 0, tilesZ = 0, count = 0;
    std::uint64_t fileKey = 0;
    float origin[3] = {0, 0, 0};
    float tileWorldSize = 0;
    // These results need no test: the size check above guarantees at least 52 - 12 = 40 bytes
    // here, which is what the header reads take (4 + 8 + 4 + 4 + 12 + 4 + 4).
    r.Get(version);
    r.Get(fileKey);
    r.Get(tilesX);
    r.Get(tilesZ);
    for (float& f : origin) r.Get(f);
    r.Get(tileWorldSize);
    r.Get(count);
    // The key is compared although it is also part of the file name, so a renamed or copied file
    // is still refused.
    if (version != FormatVersion || fileKey != key) {
        note = "cache file stale (other format or geometry)";
        return false;
    }
    // Floats are compared exactly, as they were stored bit for bit from a grid made of the same
    // input. A 3 by 2 grid allows at most 6 tiles.
    if (tilesX != static_cast<std::uint32_t>(grid.tilesX) || tilesZ != static_cast<std::uint32_t>(grid.tilesZ) ||
        std::memcmp(origin, grid.origin, sizeof origin) != 0 || tileWorldSize != grid.tileWorldSize ||
        count > MaxTiles || count > tilesX * tilesZ) {
        note = "cache file does not match the tile grid";
        return false;
    }
    std::vector<TileBlob> read(count);
    for (TileBlob& t : read) {
        std::int32_t x = 0, z = 0;
        std::uint32_t size = 0;
        if (!r.Get(x) || !r.Get(z) || !r.Get(size) || !r.GetBytes(t.data, size)) {
            note = "cache file truncated in a tile";
            return false;
        }
        if (x < 0 || z < 0 || x >= grid.tilesX || z >= grid.tilesZ || !TileSizeMatches(t.data)) {
            note = "cache file holds a malformed tile";
            return false;
        }
        // TileSizeMatches has made sure that a full header is there. Detour places a tile by the
        // header's coordinates, not by ours, so both must agree; the header's y is our z.
        dtMeshHeader h;
        std::memcpy(&h, t.data.data(), sizeof h);
        if (h.x != x || h.y != z || h.layer != 0) {
            note = "cache file holds a misplaced tile";
            return false;
        }
        t.x = x;
        t.z = z;
    }
    if (r.Offset() != bytes.size() - 4 - 8) {
        note = "cache file has trailing bytes";
        return false;
    }
    tiles = std::move(read);
    return true;
}

} // namespace af::nav
