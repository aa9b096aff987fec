// The autopilot's give-up rule: stuck again and again on the way to a target it can see, it
// leaves that target alone for a while, and the frame in which it gives up is a frame like any
// other (it used to aim at the target it had just dropped).
#include "tests/ai/AiRig.h"

#include "game/app/Autopilot.h"

namespace {

using namespace ai_test;

class AutopilotRig : public AiRig {
protected:
    RigTank player, enemy;
    Autopilot* pilot = nullptr;

    void SetUp() override {
        MakeBattle();
        HoldMesh();
        // The rig's tanks float with no ground under them: the player's never gets anywhere.
        player = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, 0});
        enemy = ArmedTank(Tank::AllyType::Nazy, {0, 0, 80}, true, 180);
        gm->playerController = player.controller;
        gm->allTanks.push_back(player.controller);
        gm->allTanks.push_back(enemy.controller);
        pilot = player.root->AddComponent<Autopilot>();
        // It never finds a shot good enough, so its gun is loaded whenever it looks for one.
        pilot->settings.aimTolerance = 0;
    }
};

TEST_F(AutopilotRig, StuckOnTheWayToATargetInSightItGivesThatTargetUp) {
    Frames(1);
    ASSERT_EQ(pilot->Target(), enemy.controller);
    bool gaveUp = false;
    for (int i = 0; i < 2000 && !gaveUp; ++i) {
        Frames(1);
        gaveUp = pilot->Target() == nullptr;
    }
    EXPECT_TRUE(gaveUp) << "three times stuck without getting nearer: the target is left alone";
    // The only enemy left is taken up again at the next plan.
    Frames(30);
    EXPECT_EQ(pilot->Target(), enemy.controller);
}

} // namespace
