// The per-tank tally the lab's report reads, against the sim's own totals: every shot, hit and
// destruction is somebody's, and a stuck period is one that lasted.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/app/SimCommand.h"
#include "platform/engine/Log.h"
#include "tests/support/ScratchFolder.h"

// Mission 3 for the Nazy side in a Tiger, seed 1: a win in about 63 s in which a computer tank
// patrols a while without getting anywhere. Should a change make it a different battle, pick
// another short one from a lab run (`stuckPeriods` above 0 in battles.jsonl).
TEST(Tally, EveryShotHitAndLossIsATanksAndStuckPeriodsLast) {
    af::Log::SetMinimumLevel(af::LogLevel::Error);
    app::SimOptions o;
    o.choice.mode = GameMode::Missions;
    o.choice.mission = 2;
    o.choice.side = Tank::AllyType::Nazy;
    o.choice.playerTank = "Tiger";
    o.seed = 1;
    o.timeLimit = 120;
    o.assetFolder = ARMORFALL_TEST_ASSETS;
    const af::test::ScratchFolder scratch;
    o.navCacheFolder = scratch / "navcache";
    app::SimResult r;
    {
        app::BattleSim sim(o);
        r = sim.Run();
    }

    ASSERT_EQ(r.tanks.size(), static_cast<size_t>(r.allies + r.enemies));
    EXPECT_EQ(r.tanks[0].role, "player");
    EXPECT_EQ(r.tanks[0].type, "Tiger");
    EXPECT_EQ(r.tanks[0].side, "Nazy");
    EXPECT_EQ(r.tanks[0].price, 6000);
    int ownShots = 0, ownHits = 0, enemyShots = 0, enemyHits = 0, destroyed = 0, kills = 0, stuck = 0;
    double firstKill = 1e9;
    for (const app::TankTally& t : r.tanks) {
        const bool own = t.role != "enemy";
        EXPECT_EQ(t.side, own ? "Nazy" : "AntiNazy") << t.type;
        (own ? ownShots : enemyShots) += t.shots;
        (own ? ownHits : enemyHits) += t.hits;
        EXPECT_LE(t.hits, t.shots) << t.type;
        EXPECT_EQ(t.damageDealt > 0, t.hits > 0) << t.type;
        if (t.destroyedSeconds >= 0) {
            ++destroyed;
            EXPECT_LE(t.destroyedSeconds, r.simSeconds);
        }
        kills += t.kills;
        if (t.firstKillSeconds >= 0) firstKill = std::min(firstKill, t.firstKillSeconds);
        for (const app::StuckPeriod& p : t.stuck) {
            EXPECT_LE(p.startSeconds + app::StuckAfterSeconds, r.simSeconds + app::TallyInterval) << t.type;
            ++stuck;
        }
    }
    EXPECT_EQ(ownShots, r.playerSide.shots);
    EXPECT_EQ(ownHits, r.playerSide.hits);
    EXPECT_EQ(enemyShots, r.enemySide.shots);
    EXPECT_EQ(enemyHits, r.enemySide.hits);
    EXPECT_EQ(r.tanks[0].shots, r.player.shots);
    ASSERT_EQ(r.result, "win") << "see the comment above";
    EXPECT_EQ(destroyed, r.alliesDestroyed + r.enemiesDestroyed) << "the last destruction too";
    EXPECT_GT(kills, 0);
    EXPECT_LE(kills, destroyed);
    EXPECT_EQ(r.firstKillSeconds, firstKill);
    EXPECT_EQ(r.stuckPeriods, stuck);
    EXPECT_GE(stuck, 1) << "see the comment above";
}
