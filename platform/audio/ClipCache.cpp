/*
 * Keeps the synthesised clips on disk and falls back to making them whenever the saved copy cannot
 * be used. LoadSynthClips derives the file name from the seed, reads the whole file into memory
 * and lets Decode check it; with no file, or one that is refused, it makes the clips, turns them
 * into bytes with Encode and puts those in place through Write. Decode and Write return a reason
 * as a string, empty on success, which ends up in the report and the log.
 */
#include "ClipCache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/engine/Log.h"

namespace af {
namespace {

// Layout, in the machine's byte order (the cache never leaves it): magic, format,
// SynthClips::Version, seed, sample rate, clip count; per clip its name's length and bytes, its
// sample count and float samples; then a checksum of everything before it.
constexpr char Magic[8] = {'A', 'F', 'C', 'L', 'I', 'P', 'S', '\0'};
// Raise this whenever the layout in Encode and Decode changes: it goes into both the file name and
// the header, so files of the old layout are no longer accepted.
constexpr std::uint32_t Format = 1;
constexpr std::uint32_t MaxNameBytes = 64;
constexpr std::uint32_t MaxClipSamples = 20 * AudioSampleRate;  // 20 s; ours are 2 s at most
constexpr std::uintmax_t MaxFileBytes = 32u << 20;

// A mix of 8-byte words: enough to notice a damaged file, quick over a megabyte.
std::uint64_t Checksum(const char* data, size_t size) {
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ size;
    size_t i = 0;
    // Whole words first, then the leftover bytes one at a time: 20 bytes make two words and four
    // single steps. memcpy reads each word because data need not be aligned for a 64-bit load.
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        h = (h ^ w) * 0xff51afd7ed558ccdull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ull;
    return h ^ (h >> 31);
}

std::uint64_t Key(std::uint32_t seed) {
    const std::uint32_t parts[] = {Format, SynthClips::Version, seed, static_cast<std::uint32_t>(AudioSampleRate)};
    return Checksum(reinterpret_cast<const char*>(parts), sizeof parts);
}

class Writer {
public:
    void Bytes(const void* p, size_t n) { data.append(static_cast<const char*>(p), n); }
    void U32(std::uint32_t v) { Bytes(&v, 4); }
    std::string data;
};

// Reads forward through bytes it does not own, so the string must outlive it. The position never
// passes end, so end - at cannot wrap, whereas at + n could for a huge n. A read that fails copies
// nothing and leaves the position where it was.
class Reader {
public:
    Reader(const std::string& d, size_t end) : data(d), end(end) {}
    bool Bytes(void* out, size_t n) {
        if (n > end - at) return false;
        std::memcpy(out, data.data() + at, n);
        at += n;
        return true;
    }
    bool U32(std::uint32_t& v) { return Bytes(&v, 4); }
    size_t Left() const { return end - at; }

private:
    const std::string& data;
    size_t end;
    size_t at = 0;
};

std::string Encode(const SynthClips& clips, std::uint32_t seed) {
    Writer w;
    w.Bytes(Magic, sizeof Magic);
    for (std::uint32_t v : {Format, SynthClips::Version, seed, static_cast<std::uint32_t>(AudioSampleRate)}) w.U32(v);
    const std::vector<AudioClipPtr> all = clips.All();
    w.U32(static_cast<std::uint32_t>(all.size()));
    for (const AudioClipPtr& clip : all) {
        w.U32(static_cast<std::uint32_t>(clip->name.size()));
        w.Bytes(clip->name.data(), clip->name.size());
        w.U32(static_cast<std::uint32_t>(clip->samples.size()));
        w.Bytes(clip->samples.data(), clip->samples.size() * sizeof(float));
    }
    // The sum covers everything written so far, so it has to be taken before its own eight bytes
    // are appended.
    const std::uint64_t sum = Checksum(w.data.data(), w.data.size());
    w.Bytes(&sum, sizeof sum);
    return w.data;
}

// Fills `out`, or says what is wrong with the file. Every size is checked against its limit and
// the bytes left before it is used; the checksum last, over what was read.
std::string Decode(const std::string& file, std::uint32_t seed, SynthClips& out) {
    std::uint64_t sum = 0;
    if (file.size() < sizeof Magic + sizeof sum) return "it is too short";
    if (std::memcmp(file.data(), Magic, sizeof Magic) != 0) return "it is not a clip cache";
    // The reader stops eight bytes short of the end, so no clip can run into the checksum.
    Reader r(file, file.size() - sizeof sum);
    char magic[sizeof Magic];
    // Already compared; read again only to step past it. The length test above guarantees that
    // these bytes are there.
    r.Bytes(magic, sizeof magic);
    std::uint32_t header[5] = {};
    for (std::uint32_t& v : header)
        if (!r.U32(v)) return "its header is cut short";
    const std::uint32_t expected[] = {Format, SynthClips::Version, seed, static_cast<std::uint32_t>(AudioSampleRate)};
    if (!std::equal(std::begin(expected), std::end(expected), header)) return "it was made by another version or seed";
    auto slots = out.Slots();
    if (header[4] != slots.size()) return "it holds " + std::to_string(header[4]) + " clips, not " + std::to_string(slots.size());
    // Clips are matched to fields by position, not by their stored names, so reordering the fields
    // needs a new SynthClips::Version, or old files would load sounds into the wrong slots. A
    // failure part way leaves out partly filled, and the caller must drop it.
    for (AudioClipPtr* slot : slots) {
        auto clip = std::make_shared<AudioClip>();
        std::uint32_t nameBytes = 0, samples = 0;
        if (!r.U32(nameBytes) || nameBytes > MaxNameBytes || nameBytes > r.Left()) return "a clip's name is cut short";
        clip->name.resize(nameBytes);
        r.Bytes(clip->name.data(), nameBytes);
        if (!r.U32(samples) || samples > MaxClipSamples) return "a clip of " + std::to_string(samples) + " samples";
        if (static_cast<size_t>(samples) * sizeof(float) > r.Left()) return "clip '" + clip->name + "' is cut short";
        clip->samples.resize(samples);
        r.Bytes(clip->samples.data(), static_cast<size_t>(samples) * sizeof(float));
        *slot = std::move(clip);
    }
    if (r.Left() != 0) return "it has bytes after its last clip";
    std::memcpy(&sum, file.data() + file.size() - sizeof sum, sizeof sum);
    if (Checksum(file.data(), file.size() - sizeof sum) != sum) return "its checksum does not match";
    return {};
}

// Through a temporary file and a rename, so a reader never sees half a file.
std::string Write(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return "cannot make " + path.parent_path().string() + ": " + ec.message();
    // Beside the target, since a rename cannot cross file systems; the process id keeps two
    // processes from writing the same temporary file.
    const std::filesystem::path temporary = path.string() + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings buffered write errors out here; a failed open shows up too, as the
        // stream stays in its failed state.
        if (!out.flush()) {
            std::filesystem::remove(temporary, ec);
            return "cannot write " + temporary.string();
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return "cannot rename into " + path.string() + ": " + ec.message();
    }
    return {};
}

} // namespace

std::filesystem::path ClipCacheFile(const std::filesystem::path& folder, std::uint32_t seed) {
    char name[40];
    std::snprintf(name, sizeof name, "clips-%016llx.bin", static_cast<unsigned long long>(Key(seed)));
    return folder / name;
}

std::shared_ptr<const SynthClips> LoadSynthClips(const std::filesystem::path& folder, std::uint32_t seed,
                                                 ClipCacheReport* report) {
    ClipCacheReport local;
    ClipCacheReport& r = report ? *report : local;
    // A report reused from an earlier call must not keep its old note, which is appended to below.
    r = {};
    if (folder.empty()) return std::make_shared<const SynthClips>(SynthClips::Make(seed));

    const std::filesystem::path path = ClipCacheFile(folder, seed);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        std::string why;
        // Tested before the buffer is allocated, so an oversized file is never loaded.
        if (ec || size > MaxFileBytes) {
            why = ec ? ec.message() : "it is " + std::to_string(size) + " bytes";
        } else {
            std::ifstream in(path, std::ios::binary);
            std::string bytes(static_cast<size_t>(size), '\0');
            if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) why = "it cannot be read";
            SynthClips clips;
            if (why.empty()) why = Decode(bytes, seed, clips);
            if (why.empty()) {
                r.fromCache = true;
                return std::make_shared<const SynthClips>(std::move(clips));
            }
        }
        r.note = "the clip cache " + path.string() + " is ignored: " + why;
        Log::Warning("audio: " + r.note + "; making the clips again");
    }
    auto clips = std::make_shared<const SynthClips>(SynthClips::Make(seed));
    // A failed write costs only the cache: the clips are returned all the same, and a semicolon
    // joins this reason to any earlier one.
    const std::string failed = Write(path, Encode(*clips, seed));
    if (!failed.empty()) {
        r.note += (r.note.empty() ? "" : "; ") + failed;
        Log::Warning("audio: the clips are not cached: " + failed);
    }
    return clips;
}

} // namespace af
