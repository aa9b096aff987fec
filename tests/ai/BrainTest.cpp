// The brain: its tick, who may think, the route it takes from the play area and the transitions
// with their brake values.
#include "tests/ai/AiRig.h"

#include "game/battle/Area.h"
#include "game/battle/MissionManager.h"

namespace ai_test {
namespace {

// Runs a computer tank's brain inside a small engine and checks what its ticks and transitions
// leave behind. Tests typically make a battle, arm a tank, add a brain and run a frame, after
// which patrol is the current state. From there they swap in a counting state and run timed
// frames, or call the transitions directly. Results are read from the brain itself, where
// currentState, curState, target and the tank command are shared by its states.
class BrainRules : public AiRig {};

struct TickCase {
    const char* name;
    float frameTime;
    int ticksIn30Frames;
};

class TickRate : public BrainRules, public ::testing::WithParamInterface<TickCase> {};

// Counts ticks rather than time, so it fixes both the interval and what becomes of time left over
// when a tick falls due.
TEST_P(TickRate, IsAboutEveryPointFifteenSecondsAndNeverTwiceAFrame) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::Nazy, {}, true);
    StatePatternEnemy* brain = AddBrain(t);
    engine.Frame(GetParam().frameTime);
    CountingState counter;
    // The brain keeps a plain pointer to its state, so the counter has to outlive the frames run
    // below.
    brain->currentState = &counter;
    Frames(30, GetParam().frameTime);
    EXPECT_EQ(counter.ticks, GetParam().ticksIn30Frames);
    EXPECT_EQ(brain->curState, "countingState");
}

// At 0.1 s a frame, the 0.15 s interval runs out on every second frame, giving 30 / 2 = 15 ticks.
// Carrying the surplus over would give 3.0 / 0.15 = 20, so the count shows it is dropped. A
// stalled frame of 1.0 s spans six intervals yet still yields one tick.
INSTANTIATE_TEST_SUITE_P(Frames, TickRate,
                         ::testing::Values(TickCase{"Short", 0.1f, 15}, TickCase{"Long", 0.2f, 30},
                                           TickCase{"Stalled", 1.0f, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrainRules, MadeAtCreationWithItsStatesNavigatorAndRange) {
    RigTank t = ArmedTank(Tank::AllyType::Nazy, {}, true);
    StatePatternEnemy* brain = AddBrain(t);
    EXPECT_FLOAT_EQ(brain->attackDistance, 100);
    EXPECT_EQ(brain->thisTank, t.controller);
    ASSERT_NE(brain->navigatorObject, nullptr);
    EXPECT_EQ(brain->navigatorObject->Name(), "Navigator");
    EXPECT_EQ(brain->navigatorObject->Parent(), t.root);
    EXPECT_TRUE(t.drive->isAi) << "the brain makes the kit treat the tank as computer-driven";
    MakeBattle();
    Frames(1);
    EXPECT_EQ(brain->curState, "patrolState");
}

TEST_F(BrainRules, ADisabledBrainNeverTicksYetMakesTheTankComputerDriven) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::Nazy, {}, false);
    auto* brain = t.root->AddComponent<StatePatternEnemy>();
    // Disabled before Initialize, so the drive has to recognise the brain by its presence on the
    // tank and not by whether it runs.
    brain->SetEnabled(false);
    t.drive->Initialize();
    EXPECT_TRUE(t.drive->isAi);
    // An enabled brain would tick on each of these frames, since 0.2 s is longer than the
    // interval. The untouched timer below shows that not even the countdown ran.
    Frames(30, 0.2f);
    EXPECT_FLOAT_EQ(brain->command.throttle, 0);
    EXPECT_FLOAT_EQ(brain->_timer, 0.15f);
}

struct ThinkCase {
    const char* name;
    GameMode mode;
    bool session;
    bool master;
    bool thinks;
};

class WhoThinks : public BrainRules, public ::testing::WithParamInterface<ThinkCase> {};

TEST_P(WhoThinks, OfflineAlwaysInMultiplayerOnlyTheMasterClient) {
    const ThinkCase& c = GetParam();
    FakeSession session;
    session.master = c.master;
    // The service is registered only for cases with a session, which lets NoRoom try multiplayer
    // without one.
    if (c.session) engine.AddService<NetworkSession, FakeSession>(session);
    MakeBattle(c.mode);
    RigTank t = ArmedTank(Tank::AllyType::Nazy, {}, true);
    StatePatternEnemy* brain = AddBrain(t);
    Frames(1);
    CountingState counter;
    brain->currentState = &counter;
    Frames(10, 0.2f);
    EXPECT_EQ(counter.ticks > 0, c.thinks);
    EXPECT_EQ(brain->curState, "countingState") << "the name is refreshed either way";
}

// The game mode is decisive first: OfflineInARoom has a session whose master flag is false and
// still thinks, because its mode is not multiplayer. In multiplayer a missing session counts like
// not being the master, so NoRoom stays idle.
INSTANTIATE_TEST_SUITE_P(
    Modes, WhoThinks,
    ::testing::Values(ThinkCase{"Offline", GameMode::Battlefield, false, false, true},
                      ThinkCase{"OfflineInARoom", GameMode::Missions, true, false, true},
                      ThinkCase{"MasterClient", GameMode::Multiplayer, true, true, true},
                      ThinkCase{"OtherClient", GameMode::Multiplayer, true, false, false},
                      ThinkCase{"NoRoom", GameMode::Multiplayer, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrainRules, TakesTheRouteOfTheMissionsAreaOrInMultiplayerTheCurrentArea) {
    Mission mission;
    mission.areaType = AreaType::Area_2;
    record.missions = {mission};
    auto makeArea = [&](AreaType type, std::vector<Vec3> points) {
        Area* area = engine.CreateObject("area")->AddComponent<Area>();
        area->areatype = type;
        for (const Vec3& p : points) area->waypoints.push_back(Point(p));
        return area;
    };
    // The two areas differ in both position and number of points, so a route taken from the wrong
    // one cannot compare equal.
    Area* first = makeArea(AreaType::Area_1, {{1, 0, 0}});
    Area* second = makeArea(AreaType::Area_2, {{2, 0, 0}, {3, 0, 0}});
    for (GameMode mode : {GameMode::Missions, GameMode::Multiplayer}) {
        MakeBattle(mode);
        Frames(1);  // the battle has started
        gm->missionManager = engine.CreateObject("missions")->AddComponent<MissionManager>();
        gm->missionManager->areas = {first, second};
        // The current area is deliberately not the mission's area. Missions must pick Area_2
        // through the mission record, multiplayer must pick this one.
        gm->missionManager->currentArea = first;
        RigTank t = ArmedTank(Tank::AllyType::Nazy, {}, true);
        StatePatternEnemy* brain = AddBrain(t);
        Frames(1);
        std::vector<af::Object*> route;
        // The brain stores handles while an area stores plain pointers, so the handles are
        // resolved first. The comparison then covers identity and order of the points.
        for (auto& h : brain->wayPoints) route.push_back(h.Get());
        EXPECT_EQ(route, mode == GameMode::Missions ? second->waypoints : first->waypoints);
    }
}

TEST_F(BrainRules, TransitionsSetTheBrakeAsEachStateLeaves) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::Nazy, {}, true);
    RigTank enemy = ArmedTank(Tank::AllyType::AntiNazy, {0, 0, 50});
    StatePatternEnemy* brain = AddBrain(t);
    Frames(1);

    // A value that no transition sets, so finding 0.3 later means the brake was left alone.
    brain->command.brake = 0.3f;
    brain->patrolState->ToAttackState(enemy.controller);
    brain->patrolState->ToPatrolState();
    EXPECT_EQ(brain->currentState, brain->patrolState.get()) << "patrol goes only to chase";
    brain->patrolState->ToChaseState(enemy.controller);
    EXPECT_EQ(brain->currentState, brain->chaseState.get());
    EXPECT_EQ(brain->chaseState->chaseTarget.Get(), enemy.controller);
    EXPECT_EQ(brain->target.Get(), enemy.controller);
    EXPECT_FLOAT_EQ(brain->command.brake, 0.3f);

    brain->chaseState->ToAttackState(enemy.controller);
    EXPECT_EQ(brain->currentState, brain->attackState.get());
    EXPECT_EQ(brain->attackState->attackTarget.Get(), enemy.controller);
    EXPECT_FLOAT_EQ(brain->command.brake, 0.8f);

    brain->attackState->ToChaseState(enemy.controller);
    EXPECT_EQ(brain->currentState, brain->chaseState.get());
    EXPECT_FLOAT_EQ(brain->command.brake, 0);

    // Leaving attack has just set the brake to 0, so it needs a nonzero value again to tell
    // keeping from clearing.
    brain->command.brake = 0.5f;
    brain->chaseState->ToPatrolState();
    EXPECT_EQ(brain->currentState, brain->patrolState.get());
    EXPECT_FALSE(brain->target);
    EXPECT_FLOAT_EQ(brain->command.brake, 0.5f) << "leaving the chase for patrol keeps the brake";

    brain->ToAttackState(enemy.controller);
    brain->attackState->ToPatrolState();
    EXPECT_EQ(brain->currentState, brain->patrolState.get());
    EXPECT_FLOAT_EQ(brain->command.brake, 0);
}

TEST_F(BrainRules, TheNavigatorIsPutBackUnderTheTankAfterEveryTick) {
    MakeBattle();
    RigTank t = ArmedTank(Tank::AllyType::Nazy, {}, true);
    StatePatternEnemy* brain = AddBrain(t);
    Frames(1);
    brain->navigatorObject->localPosition = {4, 0, 4};
    // One frame of 0.2 s outlasts the 0.15 s interval, so exactly one tick follows the
    // displacement.
    Frames(1, 0.2f);
    EXPECT_EQ(brain->navigatorObject->localPosition, Vec3::Zero());
}

} // namespace
} // namespace ai_test
