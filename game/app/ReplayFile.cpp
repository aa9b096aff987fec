/*
 * Turns a Replay into the bytes of a replay file and back, and moves those bytes to and from disk.
 * SerializeBody lists the fields once and runs with either Writer or Reader, so both directions
 * keep the same layout. Encoding serializes the body, deflates it and puts the clear header in
 * front. Decoding goes the other way: header, inflate, fields, then Check for the rules that
 * single fields cannot show. Failures found here are thrown as ReplayError, and ReadReplayFile
 * puts the file's path in front of the decoder's message.
 */
#include "ReplayFile.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <type_traits>
#include <unistd.h>

#include "platform/codec/Deflate.h"

namespace app {
namespace {

constexpr char Magic[8] = {'A', 'F', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr size_t MaxName = 256;           // build id, map and tank names, the result
// 4 MiB, far above the other texts' limit because this one holds a whole encoded save.
constexpr size_t MaxRecord = 4u << 20;    // the progress record
constexpr double LongestFrame = 10;       // s; the window caps its frames far below this
constexpr float LargestTimeScale = 100;

// Little-endian writer.
class Writer {
public:
    // Lets the shared functions compile their validation only for Reader, since Writer has no
    // Fail.
    static constexpr bool Reading = false;
    std::string out;

    // Copies the value's bytes and reverses them on a big-endian machine, so the file is the same
    // everywhere. It takes a non-const reference only to match Reader::Raw.
    template <typename T>
    void Raw(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
        out.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    }
    // A 32-bit length, then the bytes without a terminator: "ai" takes 4 + 2 = 6 bytes. The
    // unnamed arguments are Reader's limit and label, accepted so that one call fits both classes.
    void Text(std::string& text, size_t, const char*) {
        std::uint32_t n = static_cast<std::uint32_t>(text.size());
        Raw(n);
        out += text;
    }
    template <typename T, typename F>
    void List(std::vector<T>& items, size_t, const char*, F&& each) {
        std::uint32_t n = static_cast<std::uint32_t>(items.size());
        Raw(n);
        for (T& item : items) each(item);
    }
    // Enums take one byte whatever their underlying type, so a value must fit in 0 to 255.
    template <typename E>
    void Enum(E& value, int, const char*) {
        auto raw = static_cast<std::uint8_t>(value);
        Raw(raw);
    }
};

// Bounds-checked reader: every read names what it was reading when the bytes run out or the
// value does not fit.
class Reader {
public:
    static constexpr bool Reading = true;
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes(bytes) {}

    // Checks the remaining bytes before copying, and goes through memcpy because the position in
    // the file need not be aligned for T.
    template <typename T>
    void Raw(T& value) {
        Need(sizeof(T), "a value");
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, bytes.data() + at, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(raw[i], raw[sizeof(T) - 1 - i]);
        std::memcpy(&value, raw, sizeof(T));
        at += sizeof(T);
    }
    void Text(std::string& text, size_t max, const char* what) {
        std::uint32_t n = 0;
        Raw(n);
        // The limit is tested before Need, so an absurd length is reported as such and not as a
        // file that ends early.
        if (n > max) Fail(std::string(what) + " is " + std::to_string(n) + " bytes long (at most " + std::to_string(max) + ")");
        Need(n, what);
        text.assign(reinterpret_cast<const char*>(bytes.data() + at), n);
        at += n;
    }
    // Each element takes at least `minBytes`, so a count the rest of the data cannot hold is
    // refused before anything is allocated.
    template <typename T, typename F>
    void List(std::vector<T>& items, size_t minBytes, const char* what, F&& each) {
        std::uint32_t n = 0;
        Raw(n);
        // The product is taken in 64 bits so that it cannot wrap: 1000 frames of 12 bytes need
        // 12000 bytes left. This bounds only the fixed part; each read inside an element still
        // checks itself.
        if (static_cast<std::uint64_t>(n) * minBytes > bytes.size() - at)
            Fail(std::string(what) + ": " + std::to_string(n) + " entries do not fit in the rest of the file");
        items.assign(n, T{});
        for (T& item : items) each(item);
    }
    template <typename E>
    void Enum(E& value, int count, const char* what) {
        std::uint8_t raw = 0;
        Raw(raw);
        // `count` is one past the highest value, which works only for enums numbered from 0
        // without gaps: a count of 3 accepts 0, 1 and 2.
        if (raw >= count) Fail(std::string(what) + " has the unknown value " + std::to_string(raw));
        value = static_cast<E>(raw);
    }
    bool AtEnd() const { return at == bytes.size(); }
    [[noreturn]] void Fail(const std::string& why) const { throw ReplayError(why); }

private:
    void Need(size_t n, const char* what) const {
        // `at` never passes the end, so the subtraction cannot wrap, whereas `at + n` could for a
        // huge n.
        if (bytes.size() - at < n) Fail(std::string("the file ends inside ") + what);
    }
    std::span<const std::uint8_t> bytes;
    size_t at = 0;
};

// Writes or reads one command in 29 bytes: 20 for the five driving values, 1 for the flags and 8
// for the two ammunition numbers. SerializeBody passes this size as the minimum for the list, so a
// new field here must change it there, and the format version too.
template <typename Ar>
void SerializeCommand(Ar& ar, af::TankCommand& c) {
    ar.Raw(c.throttle);
    ar.Raw(c.brake);
    ar.Raw(c.steering);
    ar.Raw(c.turret);
    ar.Raw(c.elevation);
    // Fire is bit 0 and halt bit 1, so both together give 3. When reading, this first value is
    // simply overwritten by the next line.
    std::uint8_t flags = (c.fire ? 1 : 0) | (c.halt ? 2 : 0);
    ar.Raw(flags);
    if constexpr (Ar::Reading) {
        if (flags > 3) ar.Fail("a tank command has unknown flags");
        c.fire = flags & 1;
        c.halt = flags & 2;
    }
    // Passing through 32-bit locals fixes the width in the file independently of the members'
    // types. When writing, the values are just stored back unchanged.
    std::int32_t select = c.selectAmmo, step = c.ammoStep;
    ar.Raw(select);
    ar.Raw(step);
    c.selectAmmo = select;
    c.ammoStep = step;
}

// The compressed part, in this order.
template <typename Ar>
void SerializeBody(Ar& ar, Replay& r) {
    ReplayStart& s = r.start;
    ar.Raw(s.seed);
    // Only the offline modes are recorded: 1 missions, 2 battlefield.
    std::uint8_t mode = static_cast<std::uint8_t>(s.choice.mode);
    // Handled by hand because the accepted values do not start at 0, which Enum's single upper
    // limit could not express.
    ar.Raw(mode);
    if constexpr (Ar::Reading) {
        if (mode != static_cast<std::uint8_t>(GameMode::Missions) && mode != static_cast<std::uint8_t>(GameMode::Battlefield))
            ar.Fail("the battle's mode has the unknown value " + std::to_string(mode));
        s.choice.mode = static_cast<GameMode>(mode);
    }
    std::int32_t mission = s.choice.mission, current = s.currentMission;
    ar.Raw(mission);
    ar.Raw(current);
    s.choice.mission = mission;
    s.currentMission = current;
    // The counts here and below must grow with their enums, or files with a new value are refused
    // on reading.
    ar.Enum(s.choice.size, 4, "the battlefield size");
    ar.Enum(s.choice.side, 2, "the player's side");
    ar.Text(s.choice.map, MaxName, "the map's name");
    ar.Text(s.choice.playerTank, MaxName, "the player's tank");
    ar.Text(s.choice.allyTank, MaxName, "the allies' tank");
    ar.Text(s.choice.enemyTank, MaxName, "the enemies' tank");
    ar.Enum(s.pilot, 3, "the pilot");
    ar.Raw(s.timeLimit);
    ar.Text(s.record, MaxRecord, "the progress record");
    // The generator's state has no length in the file, so its number of words is part of the
    // format.
    for (std::uint32_t& word : s.random) ar.Raw(word);
    ar.Raw(s.time);
    ar.Raw(s.fixedTime);
    ar.Raw(s.unscaledTime);
    ar.Raw(s.realtime);
    ar.Raw(s.backlog);
    ar.Raw(s.frameCount);
    ar.Raw(s.timeScale);

    // 12 bytes: an 8-byte length and a 4-byte time scale.
    ar.List(r.frames, 12, "the frames", [&](ReplayFrame& f) {
        ar.Raw(f.dt);
        ar.Raw(f.timeScale);
    });
    ar.List(r.commands, 29, "the tank commands", [&](af::TankCommand& c) { SerializeCommand(ar, c); });
    // 6 bytes: a 4-byte frame index, then one byte each for phase and action.
    ar.List(r.events, 6, "the player's actions", [&](ReplayEvent& e) {
        ar.Raw(e.frame);
        ar.Enum(e.phase, 3, "an action's phase");
        std::uint8_t action = static_cast<std::uint8_t>(e.action);
        ar.Raw(action);
        if constexpr (Ar::Reading) {
            if (action != static_cast<std::uint8_t>(ReplayAction::Repair))
                ar.Fail("a player's action has the unknown kind " + std::to_string(action));
            e.action = static_cast<ReplayAction>(action);
        }
    });
    // 12 bytes: a 4-byte step and an 8-byte hash.
    ar.List(r.checkpoints, 12, "the checkpoints", [&](ReplayCheckpoint& c) {
        ar.Raw(c.step);
        ar.Raw(c.hash);
    });
    ar.Raw(r.steps);
    ar.Raw(r.endHash);
    ar.Text(r.result, MaxName, "the result");
}

bool Finite(double v) { return std::isfinite(v); }

// What the fields must be, beyond their sizes.
void Check(const Replay& r) {
    auto fail = [](const std::string& why) { throw ReplayError(why); };
    const ReplayStart& s = r.start;
    if (s.choice.mission < 0 || s.currentMission < 0) fail("a mission number is negative");
    if (s.choice.map.empty()) fail("the map is not named");
    // Zero passes, as it means no limit.
    if (!Finite(s.timeLimit) || s.timeLimit < 0) fail("the time limit is not a number of seconds");
    for (double v : {s.time, s.fixedTime, s.unscaledTime, s.realtime, s.backlog})
        if (!Finite(v) || v < 0) fail("a start clock is not a time");
    if (!std::isfinite(s.timeScale) || s.timeScale < 0 || s.timeScale > LargestTimeScale) fail("the start time scale is out of range");
    for (size_t i = 0; i < r.frames.size(); ++i) {
        const ReplayFrame& f = r.frames[i];
        // Finite has to be asked as well, since NaN compares false with both bounds and would pass
        // them. A frame of 0 s is allowed.
        if (!Finite(f.dt) || f.dt < 0 || f.dt > LongestFrame)
            fail("frame " + std::to_string(i) + " lasts " + std::to_string(f.dt) + " s");
        if (!std::isfinite(f.timeScale) || f.timeScale < 0 || f.timeScale > LargestTimeScale)
            fail("frame " + std::to_string(i) + " has the time scale " + std::to_string(f.timeScale));
    }
    for (size_t i = 0; i < r.events.size(); ++i) {
        // With no frames at all, any action is refused, because even index 0 is past the end.
        if (r.events[i].frame >= r.frames.size()) fail("a player's action names a frame after the last");
        // Playback walks the actions with one forward cursor, so their frames must not go back.
        // Several actions in the same frame are fine.
        if (i > 0 && r.events[i].frame < r.events[i - 1].frame) fail("the player's actions are out of order");
    }
    std::uint32_t last = 0;
    for (const ReplayCheckpoint& c : r.checkpoints) {
        // Steps must be rising multiples of ReplayCheckpointSteps within the run: 10, 20, 40
        // passes with 45 steps, while 0, 15, a repeated 20 or 50 fails. Playback waits for one
        // checkpoint at a time and would never get past one out of order.
        if (c.step == 0 || c.step % ReplayCheckpointSteps != 0 || c.step <= last || c.step > r.steps)
            fail("a checkpoint names step " + std::to_string(c.step));
        last = c.step;
    }
    if (r.commands.size() > r.steps) fail("more tank commands than physics steps");
}

// The clear part: magic, version, build id, data id, then the length of the compressed rest.
// Returns the offset of the compressed rest.
size_t ReadHeader(std::span<const std::uint8_t> bytes, Replay& r) {
    // The size test comes first so that memcmp does not read past a shorter input.
    if (bytes.size() < sizeof Magic || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
        throw ReplayError("this is not a replay file");
    Reader in(bytes.subspan(sizeof Magic));
    std::uint16_t version = 0;
    in.Raw(version);
    // Tested before anything else is read, because the layout of what follows depends on the
    // version.
    if (version != ReplayVersion)
        throw ReplayError("the replay has format version " + std::to_string(version) + "; this build reads version " +
                          std::to_string(ReplayVersion) +
                          (version < ReplayVersion ? " (an older game recorded it)" : " (a newer game recorded it)"));
    in.Text(r.buildId, MaxName, "the build id");
    in.Raw(r.dataId);
    std::uint32_t length = 0;
    in.Raw(length);
    // Magic, version, the id's length, the id, the data id and the body's length: a 7-byte build
    // id gives 8 + 2 + 4 + 7 + 8 + 4 = 33. The reads above have succeeded, so the input is at
    // least this long and the subtraction below cannot wrap.
    const size_t headerSize = sizeof Magic + 2 + 4 + r.buildId.size() + 8 + 4;
    // The lengths must agree exactly, so both a cut file and one with bytes appended are refused.
    if (length != bytes.size() - headerSize)
        throw ReplayError("the file is " + std::to_string(bytes.size()) + " bytes, its header promises " +
                          std::to_string(headerSize + static_cast<size_t>(length)));
    return headerSize;
}

} // namespace

// A value outside the enum also comes out as "player", so the result is never null.
const char* PilotName(ReplayPilot pilot) {
    switch (pilot) {
    case ReplayPilot::Autopilot: return "autopilot";
    case ReplayPilot::Ai: return "ai";
    case ReplayPilot::Player: break;
    }
    return "player";
}

// The body is packed first because the header holds its compressed length.
std::string EncodeReplay(const Replay& replay) {
    Replay copy = replay;  // Serialize takes its fields by reference both ways
    Writer body;
    SerializeBody(body, copy);
    const std::string packed =
        af::Deflate({reinterpret_cast<const std::uint8_t*>(body.out.data()), body.out.size()});
    Writer file;
    file.out.append(Magic, sizeof Magic);
    std::uint16_t version = ReplayVersion;
    file.Raw(version);
    file.Text(copy.buildId, MaxName, "");
    file.Raw(copy.dataId);
    std::uint32_t length = static_cast<std::uint32_t>(packed.size());
    file.Raw(length);
    file.out += packed;
    return file.out;
}

// The other fields keep their defaults. The bytes must still be the whole file, since ReadHeader
// compares the body's length with what follows the header; the header alone is refused.
Replay DecodeReplayHeader(std::span<const std::uint8_t> bytes) {
    Replay r;
    ReadHeader(bytes, r);
    return r;
}

Replay DecodeReplay(std::span<const std::uint8_t> bytes) {
    Replay r;
    const size_t offset = ReadHeader(bytes, r);
    std::string why;
    // The cap bounds the memory a small file can ask for when it expands.
    const auto body = af::Inflate(bytes.subspan(offset), ReplayMaxBodyBytes, &why);
    if (!body) throw ReplayError("the replay's body cannot be read: " + why);
    Reader in({reinterpret_cast<const std::uint8_t*>(body->data()), body->size()});
    SerializeBody(in, r);
    // A body longer than its fields means the layout was misread, even if each value looked
    // plausible.
    if (!in.AtEnd()) throw ReplayError("stray bytes follow the replay's body");
    Check(r);
    return r;
}

Replay ReadReplayFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw ReplayError(file.string() + ": " + ec.message());
    // Refused by size before the contents are read into memory.
    if (size > ReplayMaxFileBytes)
        throw ReplayError(file.string() + ": " + std::to_string(size) + " bytes is more than a replay can be");
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream failed without reaching its end, and is
    // caught here.
    if (!in && !in.eof()) throw ReplayError(file.string() + ": cannot be read");
    try {
        return DecodeReplay({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    } catch (const ReplayError& e) {
        throw ReplayError(file.string() + ": " + e.what());
    }
}

void WriteReplayFile(const std::filesystem::path& file, const Replay& replay) {
    const std::string bytes = EncodeReplay(replay);
    // The temporary file sits beside the target, so the rename stays within one file system and
    // readers see the old file or the complete new one. The process id keeps two running games
    // from sharing a temporary name.
    const std::filesystem::path temporary = file.string() + ".part-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes the buffered bytes out now, so that a full disk shows in the test below and not
        // unnoticed at close. The block then closes the file before the rename.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw ReplayError(file.string() + ": cannot be written");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        // This reuses `ec`, so the rename's own reason is gone by the time the error is thrown.
        std::filesystem::remove(temporary, ec);
        throw ReplayError(file.string() + ": cannot be written");
    }
}

} // namespace app
