// The headless battle in-process: a seed replays the same battle, a short battle comes to an
// end with both sides firing, and its end pays and saves as the game does.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "game/app/SimCommand.h"
#include "game/data/Catalogue.h"
#include "game/data/SaveDataContainer.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"

namespace fs = std::filesystem;

namespace {

// One folder per test program: each case gets data folders below it, and every battle reads
// the navigation meshes from one cache, so only the first battle on a map builds its mesh.
const fs::path& Scratch() {
    static const fs::path path = [] {
        fs::path p = fs::temp_directory_path() / ("armorfall-sim-tests-" + std::to_string(::getpid()));
        fs::remove_all(p);
        fs::create_directories(p);
        return p;
    }();
    return path;
}

struct ScratchCleanup : ::testing::Environment {
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Scratch(), ignored);
    }
};
const auto* cleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

app::SimOptions SteppeOne(std::uint64_t seed) {
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    app::SimOptions o;
    o.choice.mode = GameMode::Battlefield;
    o.choice.size = BattleFieldType::One;
    o.choice.map = "Steppe";
    o.seed = seed;
    o.assetFolder = ARMORFALL_TEST_ASSETS;
    o.navCacheFolder = Scratch() / "navcache";
    return o;
}

// The state after a fixed number of frames, the battle under way by then; and the state some
// frames earlier, to show the hash follows the battle.
struct Trace {
    std::uint64_t early = 0, late = 0;
    bool started = false;
};

Trace Play(std::uint64_t seed) {
    app::BattleSim sim(SteppeOne(seed));
    Trace t;
    for (int i = 0; i < 60; ++i) sim.Step();
    t.early = sim.StateHash();
    for (int i = 0; i < 90; ++i) sim.Step();
    t.late = sim.StateHash();
    t.started = sim.BattleSeconds() > 2;
    return t;
}

} // namespace

TEST(SimDeterminism, TheSameSeedGivesTheSameStateAndAnotherSeedAnother) {
    const Trace first = Play(3);
    const Trace again = Play(3);
    const Trace other = Play(4);
    ASSERT_TRUE(first.started) << "the battle should have begun within the first frames";
    EXPECT_NE(first.early, first.late) << "tanks move, so the state hash must change";
    EXPECT_EQ(first.early, again.early);
    EXPECT_EQ(first.late, again.late);
    EXPECT_NE(first.late, other.late);
}

// Seed 11 on Steppe, one against one plus an ally each, is a short win for the player's side in
// which the enemy also lands a hit. Should a change to the game or the autopilot make it a loss
// or a long battle, pick another short seed with `armorfall sim --size One --map Steppe`.
TEST(SimBattle, AShortBattleEndsWithShotsOnBothSidesAndTheWinPaysAndSaves) {
    const fs::path data = Scratch() / "pays";
    const PlayerData authored = Catalogue::Load(fs::path(ARMORFALL_TEST_ASSETS) / Catalogue::FileName);
    {
        // A player who has played before: the sim must start from their saved gold.
        fs::create_directories(data);
        PlayerData record = authored;
        af::Prefs prefs(data / af::Prefs::FileName);
        SaveDataContainer save(data, &prefs);
        save.SetPlayerData(&record);
        record.gold = 500;
        ASSERT_TRUE(save.Save());
    }
    app::SimOptions o = SteppeOne(11);
    o.dataFolder = data;
    o.timeLimit = 120;
    app::SimResult r;
    {
        app::BattleSim sim(o);
        r = sim.Run();
    }
    ASSERT_EQ(r.result, "win") << "seed 11 no longer wins; see the comment above";
    EXPECT_LT(r.simSeconds, o.timeLimit);
    EXPECT_FALSE(r.stalled);
    EXPECT_EQ(r.enemiesDestroyed, r.enemies);
    EXPECT_FALSE(r.playerDestroyed);

    EXPECT_GT(r.playerSide.shots, 0);
    EXPECT_GT(r.enemySide.shots, 0);
    EXPECT_GT(r.playerSide.hits, 0);
    EXPECT_GT(r.enemySide.hits, 0);
    EXPECT_LE(r.playerSide.hits, r.playerSide.shots);
    EXPECT_LE(r.enemySide.hits, r.enemySide.shots);
    EXPECT_LE(r.player.shots, r.playerSide.shots);

    // A battlefield win pays the reward of the mission entry the menu drew for the battle.
    ASSERT_GE(r.mission, 1);
    ASSERT_LE(r.mission, static_cast<int>(authored.missions.size()));
    EXPECT_EQ(r.goldBefore, 500);
    EXPECT_EQ(r.goldAfter, r.goldBefore + authored.missions[static_cast<size_t>(r.mission - 1)].reward);

    const fs::path file = data / std::string(SaveDataContainer::SavePath).substr(1);
    ASSERT_TRUE(fs::exists(file)) << "the win step saves";
    PlayerData reloaded = authored;
    SaveDataContainer::Apply(reloaded, SaveDataContainer::ReadFile(file), false);
    EXPECT_EQ(reloaded.gold, r.goldAfter);
    EXPECT_TRUE(fs::is_symlink(data / "navcache")) << "the meshes go to the shared cache";
}

TEST(SimBattle, TheTimeLimitEndsABattleThatIsStillGoing) {
    app::SimOptions o = SteppeOne(3);
    o.timeLimit = 1;
    app::BattleSim sim(o);
    const app::SimResult r = sim.Run();
    EXPECT_EQ(r.result, "timeout");
    EXPECT_GE(r.simSeconds, 1.0);
    EXPECT_LT(r.simSeconds, 1.0 + 2 * app::SimFrameTime);
    EXPECT_EQ(r.goldAfter, r.goldBefore);
}

// Two eight-against-eight battles that used to run into the 600 s limit: the fight left its
// wrecks in the way of both sides' patrol routes (between the houses on Village, in a ruin's
// gap on Ruins), and the tanks of both sides drove into them, each hidden from the other behind
// them, until the limit. With the wrecks on the navigation mesh they end within a few minutes.
TEST(SimBattle, TheWrecksOfAFightDoNotJamTheTanksThatComeAfter) {
    struct Case {
        const char* map;
        Tank::AllyType side;
        std::uint64_t seed;
    };
    for (const Case& c : {Case{"Village", Tank::AllyType::AntiNazy, 2}, Case{"Ruins", Tank::AllyType::Nazy, 3}}) {
        app::SimOptions o = SteppeOne(c.seed);
        o.choice.size = BattleFieldType::Three;
        o.choice.map = c.map;
        o.choice.side = c.side;
        o.timeLimit = 600;
        app::BattleSim sim(o);
        const app::SimResult r = sim.Run();
        EXPECT_NE(r.result, "timeout") << c.map << " seed " << c.seed;
        EXPECT_LT(r.simSeconds, 300) << c.map << " seed " << c.seed;
    }
}

// On Forest the enemy side's route turns between three trunks around (98, 127). With the mesh
// built for a tank's half width, the path's corner lay 4 m from one trunk, straight ahead of a
// tank coming in: the tank turned there on the spot, a front corner met the trunk, and it pushed
// on into it for the rest of the battle (one to four tanks of each of these battles). With the
// radius a tank's nose and tail sweep as it turns, they go round.
TEST(SimBattle, TanksTurningBetweenTreesDoNotRunTheirNoseIntoATrunk) {
    struct Case {
        BattleFieldType size;
        Tank::AllyType side;
        std::uint64_t seed;
    };
    for (const Case& c : {Case{BattleFieldType::Two, Tank::AllyType::AntiNazy, 4},
                          Case{BattleFieldType::Three, Tank::AllyType::Nazy, 1},
                          Case{BattleFieldType::Three, Tank::AllyType::Nazy, 4}}) {
        app::SimOptions o = SteppeOne(c.seed);
        o.choice.map = "Forest";
        o.choice.size = c.size;
        o.choice.side = c.side;
        o.timeLimit = 60;
        app::BattleSim sim(o);
        const app::SimResult r = sim.Run();
        int tanksOnTheTurn = 0;
        for (const app::TankTally& t : r.tanks)
            for (const app::StuckPeriod& p : t.stuck)
                if (std::hypot(p.x - 100.0f, p.z - 128.0f) < 12) ++tanksOnTheTurn;
        EXPECT_EQ(tanksOnTheTurn, 0) << "seed " << c.seed;
    }
}

TEST(SimBattle, AChoiceThatNamesNothingPlayableIsRefusedWithTheReason) {
    app::SimOptions o = SteppeOne(1);
    o.choice.map = "Atlantis";
    try {
        app::BattleSim sim(o);
        FAIL() << "a battle on a map that does not exist started";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("Steppe"), std::string::npos) << "lists the maps: " << e.what();
    }
}
