// The clips' disk cache: a second start reads exactly what the first made, and a damaged or
// foreign file is ignored, reported and written anew.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/ClipCache.h"
#include "platform/engine/Log.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a cache folder of its own, which does not exist when the test begins, so the
// first load also has to create it.
class ClipCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the test's name does
        // the same for tests within one process.
        folder = fs::temp_directory_path() / ("af-clip-cache-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Synthesises the clips afresh from the seed and compares every sample exactly, without a
    // tolerance, since a cache must not alter them. A failed ASSERT leaves this helper only, not
    // the test that called it.
    static void ExpectSameAsSynthesised(const af::SynthClips& clips, std::uint32_t seed) {
        const af::SynthClips made = af::SynthClips::Make(seed);
        ASSERT_EQ(clips.All().size(), made.All().size());
        for (size_t i = 0; i < made.All().size(); ++i) {
            SCOPED_TRACE(made.All()[i]->name);
            ASSERT_TRUE(clips.All()[i]);
            EXPECT_EQ(clips.All()[i]->name, made.All()[i]->name);
            EXPECT_EQ(clips.All()[i]->samples, made.All()[i]->samples);
        }
    }
    // Without a seed the path is that of seed 1's file, the one these tests damage and compare.
    std::string Bytes() const {
        std::ifstream in(af::ClipCacheFile(folder), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void Overwrite(const std::string& bytes) const {
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the next load reads the file.
        std::ofstream(af::ClipCacheFile(folder), std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path folder;
};

TEST_F(ClipCacheTest, TheFirstStartMakesAndStoresTheClipsTheNextReadsThem) {
    af::ClipCacheReport report;
    auto first = af::LoadSynthClips(folder, 1, &report);
    EXPECT_FALSE(report.fromCache);
    EXPECT_TRUE(report.note.empty()) << report.note;
    ASSERT_TRUE(fs::exists(af::ClipCacheFile(folder)));
    EXPECT_GT(fs::file_size(af::ClipCacheFile(folder)), 1000000u);

    auto second = af::LoadSynthClips(folder, 1, &report);
    EXPECT_TRUE(report.fromCache);
    ExpectSameAsSynthesised(*second, 1);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().extension(), ".bin") << "no temporary file is left behind";
}

TEST_F(ClipCacheTest, AnotherSeedIsAnotherFile) {
    // Seed 1's file is already there, so a lookup that ignored the seed would wrongly report a hit
    // for seed 2.
    af::LoadSynthClips(folder, 1);
    af::ClipCacheReport report;
    auto other = af::LoadSynthClips(folder, 2, &report);
    EXPECT_FALSE(report.fromCache);
    EXPECT_NE(af::ClipCacheFile(folder, 1), af::ClipCacheFile(folder, 2));
    ExpectSameAsSynthesised(*other, 2);
    EXPECT_TRUE(fs::exists(af::ClipCacheFile(folder, 2)));
}

TEST_F(ClipCacheTest, ADamagedOrForeignFileIsIgnoredReportedAndWrittenAnew) {
    af::LoadSynthClips(folder, 1);
    const std::string good = Bytes();
    ASSERT_GT(good.size(), 1000u);
    std::string flipped = good;
    // The length stays the same, so only the checksum can give this change away.
    flipped[good.size() / 2] ^= 0x40;  // a sample's bit
    std::string otherMagic = good;
    otherMagic[0] = 'X';
    // A clip claiming 2^31 samples is refused before anything is made of it.
    std::string huge = good.substr(0, 8 + 5 * 4);  // the magic and five header words
    // The length is passed because the literal contains zero bytes. Its 19 bytes are a four-byte
    // name length of 11, the 11 letters of the name, and a four-byte sample count with just the
    // top bit set, lowest byte first: 2147483648.
    huge += std::string("\x0b\0\0\0engine_loop\0\0\0\x80", 19);
    // Only 64 bytes follow, far fewer than the count claims.
    huge += std::string(64, '\0');
    const struct {
        const char* what;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"empty", "", "too short"},
        {"cut short", good.substr(0, good.size() / 3), "cut short"},
        {"one bit flipped", flipped, "checksum"},
        {"another kind of file", otherMagic, "not a clip cache"},
        {"a huge clip", huge, "a clip of 2147483648 samples"},
        {"another version", good.substr(0, 12) + std::string("\x63\0\0\0", 4) + good.substr(16), "another version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Overwrite(c.bytes);
        af::LogCapture log;
        af::ClipCacheReport report;
        auto clips = af::LoadSynthClips(folder, 1, &report);
        EXPECT_FALSE(report.fromCache);
        EXPECT_NE(report.note.find(c.why), std::string::npos) << report.note;
        EXPECT_TRUE(log.Contains("making the clips again"));
        ExpectSameAsSynthesised(*clips, 1);
        // Equal bytes also show that writing is repeatable: the same seed gives the same file each
        // time.
        EXPECT_EQ(Bytes(), good) << "written anew";
    }
}

TEST_F(ClipCacheTest, AFolderThatCannotBeWrittenOnlyCostsTheSynthesis) {
    // A regular file stands where the parent folder would be, so creating the subfolder fails
    // whatever rights the user running the tests has.
    std::ofstream(folder.string()) << "a file where the folder should be";
    af::LogCapture log;
    af::ClipCacheReport report;
    auto clips = af::LoadSynthClips(folder / "soundcache", 1, &report);
    EXPECT_FALSE(report.fromCache);
    EXPECT_NE(report.note.find("cannot make"), std::string::npos) << report.note;
    EXPECT_TRUE(log.Contains("the clips are not cached"));
    ExpectSameAsSynthesised(*clips, 1);
    fs::remove(folder);
}

} // namespace
