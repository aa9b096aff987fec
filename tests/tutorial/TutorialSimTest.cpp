// The tutorial played through by its pilot, as `armorfall sim --mode tutorial` plays it: won on
// both sides and on several seeds with every lesson in order and its own text, its markers in
// the log, the same run for the same seed, and nothing paid or saved.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "game/app/TutorialSim.h"
#include "game/battle/PopupInfo.h"
#include "game/combat/TankController.h"
#include "game/data/Catalogue.h"
#include "game/data/SaveDataContainer.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"
#include "platform/ui/Label.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// The expected markers in order; the tests index into this list. BOT FIRE takes index 3, so lesson
// 4 is texts[4] and at(4), one higher than its number.
const std::vector<std::string> Lessons{"1", "2", "3", "BOT FIRE", "4", "5", "TUTOR COMPLETE"};

// Also lowers logging to Error for the whole process, so a test that wants the markers in its log
// must raise the level again after calling this.
app::TutorialSimOptions Options(Tank::AllyType side, std::uint64_t seed) {
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    app::TutorialSimOptions o;
    o.side = side;
    o.seed = seed;
    o.assetFolder = ARMORFALL_TEST_ASSETS;
    o.timeLimit = 120;
    return o;
}

std::vector<std::string> Markers(const app::TutorialSimResult& r) {
    std::vector<std::string> out;
    for (const auto& l : r.lessons) out.push_back(l.marker);
    return out;
}

// Reads in binary mode so that no newline translation can hide a difference. A file that cannot be
// opened gives an empty string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(TutorialSim, ThePilotWinsOnBothSidesAndSeveralSeedsWithTheLessonsInOrder) {
    for (Tank::AllyType side : {Tank::AllyType::AntiNazy, Tank::AllyType::Nazy})
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(side == Tank::AllyType::Nazy ? "Nazy" : "AntiNazy") + " seed " +
                         std::to_string(seed));
            app::TutorialSim sim(Options(side, seed));
            // What the message line says when each lesson begins.
            std::vector<std::string> texts;
            // Counts the markers already paired with a text. One step may add several markers, and
            // each gets its own entry, so texts and Lessons share their indexes.
            size_t seen = 0;
            for (bool more = true; more;) {
                // The result is kept rather than tested at once, so the markers added by the last
                // step are still read before the loop ends.
                more = sim.Step();
                // Fetched anew after each step, and null is allowed for, because the manager need
                // not exist from the first step.
                const TutorialManager* t = sim.Manager();
                for (; t && seen < t->Markers().size(); ++seen)
                    texts.push_back(t->popupInfo->GetObject().IsActiveSelf() ? t->popupInfo->label->Text() : "");
            }
            const app::TutorialSimResult r = sim.Result();
            ASSERT_EQ(r.result, "win");
            EXPECT_FALSE(r.stalled);
            // A fatal check, because the indexing of r.lessons and Lessons below relies on all
            // seven entries being there.
            ASSERT_EQ(Markers(r), Lessons);
            ASSERT_EQ(texts.size(), Lessons.size());
            EXPECT_EQ(texts[0], "Drive forward, turn right, reach the destination");
            EXPECT_EQ(texts[1], "Shoot the fence to wreck it");
            EXPECT_EQ(texts[4], "Use a rapair kit to fix your gear");
            EXPECT_EQ(texts[5], "Destroy the enemy");

            // The script's waits, in game time.
            const auto at = [&](size_t i) { return r.lessons[i].seconds; };
            EXPECT_NEAR(at(0), 1.0, 1e-6);
            for (size_t i = 1; i < r.lessons.size(); ++i) EXPECT_GE(at(i), at(i - 1)) << Lessons[i];
            EXPECT_GE(at(1) - at(0), 5) << "the drive to the destination takes a while";
            // Index 3 is BOT FIRE and index 4 is lesson 4, so this measures the pause between
            // those two markers.
            EXPECT_NEAR(at(4) - at(3), 2.0, 1e-6) << "1 s in the loop, then 1 s before the fourth lesson";
            EXPECT_GE(at(6) - at(5), 2.3) << "a 0.3 s check at the soonest, then 2 s";
            EXPECT_NEAR(r.simSeconds, at(6), 0.021) << "the win screen ends the run";
            EXPECT_LT(r.simSeconds, 60);

            EXPECT_TRUE(r.enemyDestroyed);
            EXPECT_EQ(r.goldBefore, r.goldAfter) << "the tutorial pays nothing";
            const TutorialManager* t = sim.Manager();
            EXPECT_EQ(t->playerController->team, side);
            EXPECT_EQ(sim.Runtime().Engine().time.timeScale, 0) << "the win screen freezes the game";
        }
}

TEST(TutorialSim, TheSameSeedPlaysTheSameTutorialAndEachMarkerIsInTheLog) {
    std::vector<std::string> logged;
    app::TutorialSimResult first;
    {
        af::Log::SetMinimumLevel(af::LogLevel::Info);
        af::LogCapture capture;
        app::TutorialSimOptions o = Options(Tank::AllyType::AntiNazy, 9);
        // Options has just set the level back to Error, so Info has to be restored before the sim
        // is built or the markers would not be logged.
        af::Log::SetMinimumLevel(af::LogLevel::Info);
        app::TutorialSim sim(o);
        first = sim.Run();
        // Other log lines are dropped by whole-line match, while order and repeats are kept. A
        // marker logged twice would make the list longer than Lessons and fail the comparison.
        const std::set<std::string> markers(Lessons.begin(), Lessons.end());
        for (const std::string& line : capture.Lines())
            if (markers.count(line)) logged.push_back(line);
    }
    EXPECT_EQ(logged, Lessons);

    app::TutorialSim again(Options(Tank::AllyType::AntiNazy, 9));
    const app::TutorialSimResult second = again.Run();
    ASSERT_EQ(second.lessons.size(), first.lessons.size());
    // Compared without a tolerance: the same seed must give exactly the same times, not merely
    // close ones.
    for (size_t i = 0; i < first.lessons.size(); ++i) EXPECT_EQ(second.lessons[i].seconds, first.lessons[i].seconds);

    // Another seed is another new player: it reads for another while.
    app::TutorialSim other(Options(Tank::AllyType::AntiNazy, 10));
    const app::TutorialSimResult third = other.Run();
    EXPECT_EQ(third.result, "win");
    // The second lesson is compared because the first is no use here: the test above finds it at 1
    // s for each of its seeds.
    EXPECT_NE(third.lessons[1].seconds, first.lessons[1].seconds);
}

TEST(TutorialSim, APlayersSaveFileIsLeftUntouchedAndNoneIsWrittenForANewOne) {
    af::test::ScratchFolder scratch;
    const fs::path played = scratch / "played";
    const fs::path fresh = scratch / "fresh";
    // The first character is dropped before the name is joined to a folder, since joining an
    // absolute path would replace the folder instead of extending it.
    const fs::path saveName = std::string(SaveDataContainer::SavePath).substr(1);
    {
        fs::create_directories(played);
        PlayerData record = Catalogue::Load(fs::path(ARMORFALL_TEST_ASSETS) / Catalogue::FileName);
        af::Prefs prefs(played / af::Prefs::FileName);
        SaveDataContainer save(played, &prefs);
        // The container gets a pointer to the record, and the gold and kits are set after this
        // call. They must still reach the file, which goldBefore and the kit count confirm later.
        save.SetPlayerData(&record);
        record.gold = 500;
        record.repairKit.amount = 3;
        ASSERT_TRUE(save.Save());
    }
    // Read after the block has closed, so whatever the save and prefs objects do as they are
    // destroyed is already part of the reference copy.
    const std::string before = Bytes(played / saveName);
    // The time is kept as well as the bytes, because rewriting the file with identical content
    // would pass a comparison of bytes alone.
    const auto stamp = fs::last_write_time(played / saveName);

    app::TutorialSimOptions o = Options(Tank::AllyType::Nazy, 4);
    o.dataFolder = played;
    app::TutorialSimResult r;
    {
        app::TutorialSim sim(o);
        // The result is stored outside the block so that the file checks run after the sim is
        // destroyed, which covers a write made on shutdown too.
        r = sim.Run();
        EXPECT_EQ(sim.Runtime().Record().repairKit.amount, 3) << "the tutorial's kit is not the player's";
    }
    ASSERT_EQ(r.result, "win");
    EXPECT_EQ(r.goldBefore, 500) << "the sim plays with the player's own record";
    EXPECT_EQ(r.goldAfter, 500);
    EXPECT_EQ(Bytes(played / saveName), before);
    EXPECT_EQ(fs::last_write_time(played / saveName), stamp);

    // Same side and seed, but a folder this test has not created and that holds no save.
    o.dataFolder = fresh;
    {
        app::TutorialSim sim(o);
        EXPECT_EQ(sim.Run().result, "win");
    }
    EXPECT_FALSE(fs::exists(fresh / saveName));
}
