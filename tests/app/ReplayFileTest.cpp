// The replay file: what goes in comes out bit for bit, and every way a file can be damaged or
// forged is refused with a reason (never a crash, never a replay that half decodes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>

#include "game/app/ReplayFile.h"
#include "platform/codec/Deflate.h"

namespace {

using app::Replay;
using app::ReplayError;

// A replay the decoder accepts, with values chosen to expose a lossy or swapped field. The other
// tests spoil it in one place at a time, so it must stay valid: a second fault could be refused
// first and hide the one under test.
Replay Sample() {
    Replay r;
    r.buildId = "0123456789abcdef";
    r.dataId = 0xFEEDFACECAFEBEEFull;
    app::ReplayStart& s = r.start;
    // Above the largest signed 64-bit number, so a seed passed through a signed type or a double
    // would not come back the same.
    s.seed = 18446744073709551557ull;
    s.choice.mode = GameMode::Missions;
    s.choice.mission = 6;
    s.choice.size = BattleFieldType::Four;
    s.choice.side = Tank::AllyType::Nazy;
    s.choice.map = "Village";
    s.choice.playerTank = "Panzer IV";
    s.choice.enemyTank = "IS-2";
    s.currentMission = 6;
    s.pilot = app::ReplayPilot::Ai;
    s.timeLimit = 120;
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. Nine bytes are written out and the literal's closing zero makes ten, so zeros at both
    // ends must survive.
    s.record = std::string("\0\1binary\xFF", 10);
    s.random = {1u, 2u, 0xFFFFFFFFu, 4u};
    s.time = 12.5;
    s.fixedTime = 12.48;
    s.unscaledTime = 13;
    s.realtime = 13.000001;
    s.backlog = 0.0133;
    s.frameCount = 777;
    s.timeScale = 1;
    for (int i = 0; i < 25; ++i) {
        // 1.0 / 30 has no exact binary form, so rounding on the way through the file would show.
        // Frame 7 has time scale 0, which is a valid value.
        r.frames.push_back({i % 2 ? 1.0 / 30 : 0.0175, i == 7 ? 0.0f : 1.0f});
        af::TankCommand c;
        c.throttle = -0.25f * i;
        c.steering = 0.1f;
        c.turret = -1;
        c.elevation = 0.5f;
        c.brake = i == 3 ? 1.0f : 0.0f;
        c.fire = i % 4 == 0;
        c.halt = i == 5;
        // -1 is the usual value here, so the sign has to survive as well; the step of -3 below
        // checks the same for ammoStep.
        c.selectAmmo = i == 9 ? 1 : -1;
        c.ammoStep = i == 10 ? -3 : 0;
        r.commands.push_back(c);
    }
    // Events must be in order of frame. The first two share frame 2 and differ in phase, so a
    // frame may carry several. Frames count from 0, so with 25 of them the last usable number is
    // 24.
    r.events = {{2, app::ReplayPhase::BeforeFrame, app::ReplayAction::Repair},
                {2, app::ReplayPhase::AfterSteps, app::ReplayAction::Repair},
                {20, app::ReplayPhase::BeforeSteps, app::ReplayAction::Repair}};
    // At least as many steps as the 25 commands, or the decoder refuses the replay.
    r.steps = 30;
    // Checkpoints fall on multiples of ten and none lies beyond the last step, here 30.
    r.checkpoints = {{10, 0x1111}, {20, 0x2222}, {30, 0x3333}};
    r.endHash = 0xABCDEF0123456789ull;
    r.result = "lose";
    return r;
}

// A view that copies nothing: the string has to outlive the span, which is why the tests keep
// encoded bytes in a named variable.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The body of an encoded file, to damage it past zlib's check, and the file around a body.
std::string BodyOf(const std::string& file) {
    // Eight leading bytes, two for the version, a four-byte count with the build id's 16
    // characters, eight more, then four for the packed body's length: 42 in all. WithBody repeats
    // the sum, so a change to the header's layout has to be made in both places.
    const size_t header = 8 + 2 + 4 + Sample().buildId.size() + 8 + 4;
    std::string why;
    // The result is dereferenced unchecked, so the file passed in must be an intact one built from
    // Sample(), whose build id sets the header's size.
    return *af::Inflate(Bytes(file).subspan(header), 1 << 30, &why);
}
// Packs the changed body again and corrects its length in the header. The file then passes the
// length check and zlib's checksum, so a refusal must come from reading the body itself.
std::string WithBody(const std::string& file, const std::string& body) {
    const size_t header = 8 + 2 + 4 + Sample().buildId.size() + 8 + 4;
    const std::string packed = af::Deflate(Bytes(body));
    std::string out = file.substr(0, header);
    const std::uint32_t length = static_cast<std::uint32_t>(packed.size());
    // The length is the header's last field, bytes 38 to 41. It is copied in the machine's own
    // byte order, which has to match the file's.
    std::memcpy(out.data() + header - 4, &length, 4);
    return out + packed;
}

// Turns a decode into text that can be compared: the reason if refused, an empty string if
// accepted. Other exception types are not caught, so they fail the test instead of passing as a
// refusal.
std::string Refusal(const std::string& bytes) {
    try {
        app::DecodeReplay(Bytes(bytes));
    } catch (const ReplayError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(ReplayFile, WhatIsWrittenIsReadBackExactly) {
    const Replay in = Sample();
    const std::string bytes = app::EncodeReplay(in);
    const Replay out = app::DecodeReplay(Bytes(bytes));
    EXPECT_EQ(out.buildId, in.buildId);
    EXPECT_EQ(out.dataId, in.dataId);
    EXPECT_EQ(out.start.seed, in.start.seed);
    EXPECT_EQ(out.start.choice.mode, GameMode::Missions);
    EXPECT_EQ(out.start.choice.mission, 6);
    EXPECT_EQ(out.start.choice.size, BattleFieldType::Four);
    EXPECT_EQ(out.start.choice.side, Tank::AllyType::Nazy);
    EXPECT_EQ(out.start.choice.map, "Village");
    EXPECT_EQ(out.start.choice.playerTank, "Panzer IV");
    // Sample() leaves this name unset, so an empty string between two filled ones has to keep its
    // place.
    EXPECT_EQ(out.start.choice.allyTank, "");
    EXPECT_EQ(out.start.choice.enemyTank, "IS-2");
    EXPECT_EQ(out.start.pilot, app::ReplayPilot::Ai);
    EXPECT_EQ(out.start.record, in.start.record);
    EXPECT_EQ(out.start.random, in.start.random);
    EXPECT_EQ(out.start.realtime, 13.000001);
    EXPECT_EQ(out.start.backlog, 0.0133);
    EXPECT_EQ(out.start.frameCount, 777u);
    ASSERT_EQ(out.frames.size(), 25u);
    for (size_t i = 0; i < 25; ++i) {
        // Compared exactly, not within a tolerance, since a replay repeats a battle only if its
        // times are bit for bit the same.
        EXPECT_EQ(out.frames[i].dt, in.frames[i].dt) << i;
        EXPECT_EQ(out.frames[i].timeScale, in.frames[i].timeScale) << i;
    }
    EXPECT_EQ(out.commands, in.commands);
    ASSERT_EQ(out.events.size(), 3u);
    EXPECT_EQ(out.events[2].frame, 20u);
    EXPECT_EQ(out.events[2].phase, app::ReplayPhase::BeforeSteps);
    ASSERT_EQ(out.checkpoints.size(), 3u);
    EXPECT_EQ(out.checkpoints[1].hash, 0x2222u);
    EXPECT_EQ(out.steps, 30u);
    EXPECT_EQ(out.endHash, in.endHash);
    EXPECT_EQ(out.result, "lose");
    // The ids are readable alone, before anything is inflated.
    EXPECT_EQ(app::DecodeReplayHeader(Bytes(bytes)).buildId, in.buildId);
}

TEST(ReplayFile, ACutOrDamagedFileIsRefusedWithTheReason) {
    const std::string good = app::EncodeReplay(Sample());
    // Proves the undamaged file is accepted, so the refusals below are due to the damage.
    ASSERT_EQ(Refusal(good), "");
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    std::string otherVersion = good, firstVersion = good;
    // The version follows the eight leading bytes, low byte first, so byte 8 alone turns version 2
    // into 9.
    otherVersion[8] = 9;
    // Version 1 began before the frame that built the battle's scene: its frames mean other
    // moments, so it is refused, not read as if it were today's.
    firstVersion[8] = 1;
    std::string flipped = good;
    // One bit changes near the end of the packed data while the file keeps its size, so the length
    // check passes and the inflating step has to notice.
    flipped[good.size() - 10] ^= 0x40;
    std::string longer = good + "x";
    // The cut at 12 bytes falls inside the build id's four-byte count, which starts at 10. Losing
    // 20 bytes at the end or gaining one leaves the header whole, but the length it promises no
    // longer matches.
    const Case cases[] = {
        {"empty", "", "not a replay file"},
        {"another file", "PK\3\4 a zip archive", "not a replay file"},
        {"another version", otherVersion, "format version 9; this build reads version 2 (a newer game"},
        {"the first version", firstVersion, "format version 1; this build reads version 2 (an older game"},
        {"cut in the header", good.substr(0, 12), "ends inside"},
        {"cut in the body", good.substr(0, good.size() - 20), "promises"},
        {"a flipped bit in the body", flipped, "cannot be read"},
        {"a byte after the end", longer, "promises"},
    };
    for (const Case& c : cases) {
        const std::string why = Refusal(c.bytes);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
}

TEST(ReplayFile, ABodyThatDecompressesButLiesIsRefused) {
    const std::string good = app::EncodeReplay(Sample());
    const std::string body = BodyOf(good);
    struct Case {
        const char* name;
        // A function, so that the damaged body is built when its case runs, from a fresh copy of
        // the good one.
        std::function<std::string()> body;
        const char* says;
    };
    // Offsets in the body: seed (8), mode (1): the mode is the ninth byte.
    const Case cases[] = {
        {"the tutorial mode", [&] { std::string b = body; b[8] = 0; return b; }, "mode has the unknown value 0"},
        {"a size past Four", [&] { std::string b = body; b[8 + 1 + 8] = 4; return b; }, "battlefield size"},
        {"cut short", [&] { return body.substr(0, body.size() - 3); }, "ends inside"},
        {"stray bytes", [&] { return body + "zz"; }, "stray bytes"},
        {"a map name longer than the file",
         [&] {
             // The size is at byte 17 and the map name's length at byte 19. 0x7FFFFFFF is
             // 2147483647, far more than the body holds, so the length must be checked before it
             // is used to read or reserve memory.
             std::string b = body;
             const std::uint32_t huge = 0x7FFFFFFF;
             std::memcpy(b.data() + 8 + 1 + 8 + 2, &huge, 4);
             return b;
         },
         "the map's name is 2147483647 bytes long"},
    };
    for (const Case& c : cases) {
        const std::string why = Refusal(WithBody(good, c.body()));
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
}

TEST(ReplayFile, ValuesOutOfTheirRangeAreRefused) {
    struct Case {
        const char* name;
        // Changes a fresh Sample() in place, so no case sees what another has spoiled.
        std::function<void(Replay&)> spoil;
        const char* says;
    };
    // Cases stay valid apart from their one fault. Step 21 is within the 30 steps but not a
    // multiple of ten; step 40 is a multiple of ten but too late. With steps cut to 20, the
    // checkpoint at 30 is dropped too, so that the 25 commands are what is refused.
    const Case cases[] = {
        {"a frame of NaN seconds", [](Replay& r) { r.frames[3].dt = std::nan(""); }, "frame 3 lasts"},
        {"a negative frame", [](Replay& r) { r.frames[4].dt = -0.02; }, "frame 4 lasts"},
        {"an hour-long frame", [](Replay& r) { r.frames[5].dt = 3600; }, "frame 5 lasts"},
        {"an infinite time scale", [](Replay& r) { r.frames[6].timeScale = INFINITY; }, "frame 6 has the time scale"},
        {"an action after the last frame", [](Replay& r) { r.events.back().frame = 25; }, "after the last"},
        {"actions out of order", [](Replay& r) { std::swap(r.events[0], r.events[2]); }, "out of order"},
        {"a checkpoint off the grid", [](Replay& r) { r.checkpoints[1].step = 21; }, "checkpoint names step 21"},
        {"a checkpoint past the end", [](Replay& r) { r.checkpoints.push_back({40, 1}); }, "checkpoint names step 40"},
        {"more commands than steps", [](Replay& r) { r.steps = 20; r.checkpoints.pop_back(); }, "more tank commands"},
        {"no map", [](Replay& r) { r.start.choice.map.clear(); }, "map is not named"},
        {"a negative clock", [](Replay& r) { r.start.time = -1; }, "start clock"},
    };
    for (const Case& c : cases) {
        Replay r = Sample();
        c.spoil(r);
        // Encoding happens outside Refusal's try block, so the encoder has to write these values
        // without complaint; the range checks tested here are the decoder's.
        const std::string why = Refusal(app::EncodeReplay(r));
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    }
}

TEST(ReplayFile, FilesAreWrittenWholeAndReadWithTheirNameInEveryError) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("armorfall-replay-file-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "battle.afreplay";
    app::WriteReplayFile(file, Sample());
    // The end hash is enough here, as the full comparison of fields is made on the bytes in memory
    // above.
    EXPECT_EQ(app::ReadReplayFile(file).endHash, Sample().endHash);
    for (const auto& e : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(e.path().filename(), "battle.afreplay") << "no temporary file stays behind";

    std::ofstream(folder / "bad.afreplay") << "not a replay";
    try {
        app::ReadReplayFile(folder / "bad.afreplay");
        FAIL() << "a bad file was read";
    } catch (const ReplayError& e) {
        // The file's name comes before the decoder's reason, so a player with several replays can
        // tell which one is bad.
        EXPECT_NE(std::string(e.what()).find("bad.afreplay: this is not a replay file"), std::string::npos) << e.what();
    }
    EXPECT_THROW(app::ReadReplayFile(folder / "missing.afreplay"), ReplayError);
    // Writing does not create the folder it is pointed at; the failure is reported as the same
    // error type as a bad read.
    EXPECT_THROW(app::WriteReplayFile(folder / "no-such-folder" / "x.afreplay", Sample()), ReplayError);
    std::filesystem::remove_all(folder);
}
