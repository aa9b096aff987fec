// A battle recorded in the sim plays again to the same state at every tenth physics step and at
// its end, with the player's progress record (repair kits, special shells) travelling in the
// file; a spoilt command shows where the battle parts from the recording; a file of another
// build is refused before anything is played.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "game/app/BuildInfo.h"
#include "game/app/ReplayPlayback.h"
#include "game/app/SimCommand.h"
#include "game/data/Catalogue.h"
#include "game/data/SaveDataContainer.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"
#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// The case's folder: data folders, recordings and the navigation meshes of its battles.
class Replay : public ::testing::Test {
protected:
    app::SimOptions Options() const {
        af::Log::SetMinimumLevel(af::LogLevel::Error);
        app::SimOptions o;
        o.assetFolder = ARMORFALL_TEST_ASSETS;
        o.navCacheFolder = scratch / "navcache";
        return o;
    }
    fs::path PlayerWithKits(const std::string& name) const;
    struct Played;
    Played PlayAgain(const app::Replay& replay) const;

    af::test::ScratchFolder scratch;
};

} // namespace

// A player who has bought repair kits and special shells, so the autopilot uses both.
fs::path Replay::PlayerWithKits(const std::string& name) const {
    const fs::path data = scratch / name;
    fs::create_directories(data);
    PlayerData record = Catalogue::Load(fs::path(ARMORFALL_TEST_ASSETS) / Catalogue::FileName);
    af::Prefs prefs(data / af::Prefs::FileName);
    SaveDataContainer save(data, &prefs);
    save.SetPlayerData(&record);
    record.repairKit.amount = 5;
    record.ammoAmount = 30;
    EXPECT_TRUE(save.Save());
    return data;
}

struct Replay::Played {
    app::SimResult result;
    bool matches = false;
    std::string divergence;
    int checkpointsMatched = 0;
};

Replay::Played Replay::PlayAgain(const app::Replay& replay) const {
    app::SimOptions o = Options();
    o.playback = std::make_shared<app::ReplayPlayback>(replay);
    Played p;
    {
        app::BattleSim sim(o);
        p.result = sim.Run();
        p.matches = o.playback->EndMatches();
        p.divergence = o.playback->Divergence();
        p.checkpointsMatched = o.playback->CheckpointsMatched();
    }
    return p;
}

// Seed 1 of a two-against-two battle on Ruins, the player owning kits and special shells: the
// enemy hurts the player's tank enough for the autopilot to repair twice, and it loads special
// shells. Should a change make it use no kit, pick another short seed with
// `armorfall sim --size One --map Ruins --data-dir D --record F` (D a copy of a folder whose save
// has kits) and `armorfall replay --info F`.
TEST_F(Replay, ARecordedBattleMatchesItsLiveRunAtEveryTenthStepAndAtTheEnd) {
    app::SimOptions o = Options();
    o.choice.mode = GameMode::Battlefield;
    o.choice.size = BattleFieldType::One;
    o.choice.map = "Ruins";
    o.seed = 1;
    o.timeLimit = 90;
    o.dataFolder = PlayerWithKits("kits");
    o.recordFile = scratch / "ruins.afreplay";
    app::SimResult live;
    {
        app::BattleSim sim(o);
        live = sim.Run();
    }
    const app::Replay recorded = app::ReadReplayFile(o.recordFile);
    ASSERT_GT(recorded.checkpoints.size(), 50u);
    EXPECT_EQ(recorded.checkpoints.size(), recorded.steps / app::ReplayCheckpointSteps);
    EXPECT_EQ(recorded.endHash, live.stateHash);
    EXPECT_EQ(recorded.result, live.result);
    ASSERT_FALSE(recorded.events.empty()) << "seed 1 no longer repairs; see the comment above";
    bool special = false;
    for (const af::TankCommand& c : recorded.commands) special = special || c.selectAmmo == 1;
    EXPECT_TRUE(special) << "the autopilot loads the special shell it owns";

    const Played again = PlayAgain(recorded);
    EXPECT_TRUE(again.matches) << again.divergence;
    EXPECT_EQ(again.checkpointsMatched, static_cast<int>(recorded.checkpoints.size()));
    EXPECT_EQ(again.result.stateHash, live.stateHash);
    EXPECT_EQ(again.result.result, live.result);
    EXPECT_EQ(again.result.simSeconds, live.simSeconds);
    EXPECT_EQ(again.result.playerSide.shots, live.playerSide.shots);
    EXPECT_EQ(again.result.enemySide.hits, live.enemySide.hits);

    // One command changed a third of the way in: the battle parts from the recording there, and
    // the replay says so instead of ending as if nothing happened.
    app::Replay spoilt = recorded;
    const size_t at = spoilt.commands.size() / 3;
    spoilt.commands[at].throttle = spoilt.commands[at].throttle > 0 ? -1.0f : 1.0f;
    spoilt.commands[at].steering = 1;
    const Played parted = PlayAgain(spoilt);
    EXPECT_FALSE(parted.matches);
    EXPECT_NE(parted.divergence.find("differs from the recording at physics step"), std::string::npos)
        << parted.divergence;
    EXPECT_GT(parted.checkpointsMatched, 0);
    EXPECT_LT(parted.checkpointsMatched, static_cast<int>(recorded.checkpoints.size()));
}

TEST_F(Replay, TheBrainAsThePlayersPilotReplaysToo) {
    app::SimOptions o = Options();
    o.choice.size = BattleFieldType::One;
    o.choice.map = "Steppe";
    o.choice.side = Tank::AllyType::Nazy;
    o.choice.playerTank = "Tiger";
    o.choice.enemyTank = "T-34";
    o.seed = 2;
    o.timeLimit = 40;
    o.pilot = app::PlayerPilot::Ai;
    o.recordFile = scratch / "brain.afreplay";
    app::SimResult live;
    {
        app::BattleSim sim(o);
        live = sim.Run();
    }
    ASSERT_FALSE(live.tanks.empty());
    EXPECT_EQ(live.tanks[0].role, "player");
    EXPECT_EQ(live.tanks[0].type, "Tiger");
    for (size_t i = 1; i < live.tanks.size(); ++i) {
        if (live.tanks[i].role == "enemy") {
            EXPECT_EQ(live.tanks[i].type, "T-34");
        }
    }
    EXPECT_GT(live.tanks[0].shots, 0) << "the brain fights with the player's tank";
    const app::Replay recorded = app::ReadReplayFile(o.recordFile);
    EXPECT_EQ(recorded.start.pilot, app::ReplayPilot::Ai);
    const Played again = PlayAgain(recorded);
    EXPECT_TRUE(again.matches) << again.divergence;
    EXPECT_EQ(again.result.stateHash, live.stateHash);
}

TEST_F(Replay, AFileOfAnotherBuildOrOtherDataIsRefusedBeforeItPlays) {
    app::Replay r;
    r.buildId = "another build";
    r.start.choice.map = "Steppe";
    app::SimOptions o = Options();
    o.playback = std::make_shared<app::ReplayPlayback>(r);
    try {
        app::BattleSim sim(o);
        FAIL() << "another build's replay was played";
    } catch (const app::ReplayError& e) {
        EXPECT_NE(std::string(e.what()).find("recorded by another build"), std::string::npos) << e.what();
    }
    r.buildId = app::BuildId();
    r.dataId = 1;
    o.playback = std::make_shared<app::ReplayPlayback>(r);
    try {
        app::BattleSim sim(o);
        FAIL() << "a replay of other game data was played";
    } catch (const app::ReplayError& e) {
        EXPECT_NE(std::string(e.what()).find("other game data"), std::string::npos) << e.what();
    }
}
