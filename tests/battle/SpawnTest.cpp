// Where the offline spawns put which tanks, and what they give each of them.
#include <gtest/gtest.h>

#include <set>

#include "BattleRig.h"
#include "game/combat/Detecter.h"
#include "game/data/EnumTraits.h"
#include "game/combat/IngameTankInfo.h"
#include "platform/engine/Log.h"
#include "platform/physics/Colliders.h"
#include "tests/support/CaseName.h"

using battletest::MakeRecord;
using battletest::PointOf;
using battletest::Rig;
using G = Mission::SpawnPoint;
using Side = Tank::AllyType;

namespace {

// Starts offline battles from a prepared player record and compares the tanks that appear with the
// expected places, sides, order and equipment. A test finishes editing its record before handing
// it to the rig, calls Start, and only then reads the hub. Expected places come from PointOf(area,
// list, point), so layouts are stated as indices instead of coordinates. The mission tests pass
// through the record's spawn groups, the battlefield ones through a size type. The template test
// at the end only asks the spawner for a lookup and never starts a battle.
void ExpectAt(const TankController* tank, const af::Vec3& p) {
    // A failed ASSERT leaves only this helper, not the calling test. It prevents the null
    // dereference below, while the caller carries on with its next check.
    ASSERT_NE(tank, nullptr);
    const af::Vec3 at = tank->GetObject().Position();
    EXPECT_NEAR(at.x, p.x, 1e-3f);
    EXPECT_NEAR(at.y, p.y, 1e-3f);
    EXPECT_NEAR(at.z, p.z, 1e-3f);
}

// Makes mission 0 the current one and replaces its spawn groups, leaving the rest of MakeRecord's
// data alone. A group reads as list id, tank count, side.
PlayerData MissionRecord(std::vector<G> groups) {
    PlayerData record = MakeRecord();
    record.currentGameMode = GameMode::Missions;
    record.currentMission = 0;
    record.missions[0].spawnPoint = std::move(groups);
    return record;
}

} // namespace

TEST(MissionSpawn, PlayerTakesPointZeroOfTheFirstAllyGroupAlliesAndEnemiesFollow) {
    Rig rig(MissionRecord({G{1, 3, G::AllyType::Ally}, G{2, 4, G::AllyType::Enemies}}));
    rig.Start();

    // Groups of 3 and 4 make 7 tanks. This must be an ASSERT because the indices up to 6 are read
    // below.
    ASSERT_EQ(rig.hub->allTanks.size(), 7u);
    ExpectAt(rig.hub->playerController, PointOf(0, 1, 0));
    EXPECT_EQ(rig.hub->allTanks[0].Get(), rig.hub->playerController);
    ExpectAt(rig.hub->allTanks[1].Get(), PointOf(0, 1, 1));
    ExpectAt(rig.hub->allTanks[2].Get(), PointOf(0, 1, 2));
    for (int k = 0; k < 4; ++k) {
        // Enemies follow the three tanks of the allied side, so k = 3 reads index 6 and expects
        // point 3 of list 2.
        ExpectAt(rig.hub->allTanks[3 + static_cast<size_t>(k)].Get(), PointOf(0, 2, k));
        EXPECT_EQ(rig.hub->allTanks[3 + static_cast<size_t>(k)].Get()->team, Side::Nazy);
    }
    EXPECT_EQ(rig.hub->EnemyAmount(), 4);
    // The player is counted with its side: one player and two allies.
    EXPECT_EQ(rig.TanksOf(Side::AntiNazy).size(), 3u);
}

TEST(MissionSpawn, ComputerTanksCarryBrainsHealthBarsAndLooseAngularDrag) {
    Rig rig(MissionRecord({G{1, 2, G::AllyType::Ally}, G{2, 2, G::AllyType::Enemies}}));
    rig.Start();
    ASSERT_EQ(rig.hub->allTanks.size(), 4u);

    // The player is checked first as the contrast: no brain, no AI flag, and the angular drag it
    // was built with.
    TankController* player = rig.hub->playerController;
    EXPECT_EQ(player->GetObject().GetComponent<StatePatternEnemy>(), nullptr);
    EXPECT_FALSE(player->driveController->isAi);
    EXPECT_FLOAT_EQ(player->GetObject().GetComponent<af::Body>()->AngularDrag(), 2.0f);  // the template's
    ASSERT_NE(player->ingameTankInfo, nullptr);
    EXPECT_EQ(player->ingameTankInfo->GetObject().Parent(), rig.hub->leftTeamContainer);
    // The camera has to follow the player's tank and not merely the first one it finds.
    EXPECT_EQ(rig.hub->mainCamera->Target(), &player->GetObject());

    // Index 0 is the player, so the loop starts at 1 and covers one ally and two enemies.
    for (size_t i = 1; i < 4; ++i) {
        TankController* bot = rig.hub->allTanks[i].Get();
        SCOPED_TRACE(i);
        EXPECT_NE(bot->GetObject().GetComponent<StatePatternEnemy>(), nullptr);
        EXPECT_TRUE(bot->driveController->isAi);
        EXPECT_FLOAT_EQ(bot->GetObject().GetComponent<af::Body>()->AngularDrag(), SpawnManager::ComputerAngularDrag);
        ASSERT_NE(bot->ingameTankInfo, nullptr);
        // The bar's container follows the tank's side. The player is AntiNazy here, so allied bars
        // share the left container with the player's own.
        af::Object* container = bot->team == Side::AntiNazy ? rig.hub->leftTeamContainer : rig.hub->rightTeamContainer;
        EXPECT_EQ(bot->ingameTankInfo->GetObject().Parent(), container);
        // A bar is scaled to its own tank's base armour, so tanks of different types can have
        // different maxima.
        EXPECT_FLOAT_EQ(bot->ingameTankInfo->MaxValue(), bot->_baseArmor);
    }
}

// Each case: the groups, then (list, point) of every tank in spawning order with whether it
// is the player's, an ally or an enemy.
struct GroupCase {
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must differ from the other cases.
    const char* name;
    std::vector<G> groups;
    struct Expected {
        int list, point;
        char who;  // 'P', 'A' or 'E'
    };
    // The position in this list is the expected index in allTanks, so the order of the entries
    // matters.
    std::vector<Expected> tanks;
};

class MissionGroups : public ::testing::TestWithParam<GroupCase> {};

// Checks place, role and side of each tank against the case, and derives the expected enemy count
// from the same entries instead of storing it separately.
TEST_P(MissionGroups, PlaceTanksByGroup) {
    const GroupCase& c = GetParam();
    Rig rig(MissionRecord(c.groups));
    rig.Start();
    // Sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(rig.hub->allTanks.size(), c.tanks.size());
    int enemies = 0;
    for (size_t i = 0; i < c.tanks.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = c.tanks[i];
        TankController* tank = rig.hub->allTanks[i].Get();
        ExpectAt(tank, PointOf(0, e.list, e.point));
        // Comparing two booleans checks both directions: the tank marked 'P' must be the player's,
        // and no other tank may be.
        EXPECT_EQ(tank == rig.hub->playerController, e.who == 'P');
        EXPECT_EQ(tank->team, e.who == 'E' ? Side::Nazy : Side::AntiNazy);
        // The comparison adds 1 for an enemy and 0 otherwise.
        enemies += e.who == 'E';
    }
    EXPECT_EQ(rig.hub->EnemyAmount(), enemies);
}

// In the first case groups of 2, 2 and 1 give five tanks, and only the first becomes the player,
// so point 0 of list 3 goes to an ally. In the last case the first allied group has a count of 0,
// so the player moves on to point 0 of list 3. Groups with a count of 0 add no entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissionGroups,
    ::testing::Values(
        GroupCase{"SecondAllyGroupGivesAnAllyOnItsPointZero",
                  {G{1, 2, G::AllyType::Ally}, G{3, 2, G::AllyType::Ally}, G{2, 1, G::AllyType::Enemies}},
                  {{1, 0, 'P'}, {1, 1, 'A'}, {3, 0, 'A'}, {3, 1, 'A'}, {2, 0, 'E'}}},
        GroupCase{"EmptyGroupSpawnsNothing",
                  {G{1, 1, G::AllyType::Ally}, G{3, 0, G::AllyType::Ally}, G{2, 0, G::AllyType::Enemies},
                   G{0, 2, G::AllyType::Enemies}},
                  {{1, 0, 'P'}, {0, 0, 'E'}, {0, 1, 'E'}}},
        GroupCase{"AdditionalListIsIdZero",
                  {G{0, 2, G::AllyType::Ally}, G{2, 1, G::AllyType::Enemies}},
                  {{0, 0, 'P'}, {0, 1, 'A'}, {2, 0, 'E'}}},
        GroupCase{"AnEmptyFirstAllyGroupLeavesThePlayerToTheNext",
                  {G{1, 0, G::AllyType::Ally}, G{3, 2, G::AllyType::Ally}, G{2, 1, G::AllyType::Enemies}},
                  {{3, 0, 'P'}, {3, 1, 'A'}, {2, 0, 'E'}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissionSpawn, AGroupNamingNoListIsSkippedAndTooFewPointsAreCutShort) {
    battletest::RigOptions options;
    options.pointsPerList = 3;
    // List 7 does not exist, and list 2 is asked for 5 tanks with only 3 points. The total is 1 +
    // 0 + 3 = 4 tanks, 3 of them enemies.
    Rig rig(MissionRecord({G{1, 1, G::AllyType::Ally}, G{7, 2, G::AllyType::Enemies}, G{2, 5, G::AllyType::Enemies}}),
            options);
    // The capture has to exist before Start, since the warnings are logged while the tanks are
    // being placed.
    af::LogCapture log;
    rig.Start();
    EXPECT_EQ(rig.hub->allTanks.size(), 4u);
    EXPECT_EQ(rig.hub->EnemyAmount(), 3);
    EXPECT_TRUE(log.Contains("names no list"));
    EXPECT_TRUE(log.Contains("holds 3 points for 5 tanks"));
}

TEST(MissionSpawn, OnlyTheMissionsAreaStaysActive) {
    PlayerData record = MissionRecord({G{1, 1, G::AllyType::Ally}, G{2, 1, G::AllyType::Enemies}});
    // The default rig has three areas, and this type belongs to the one at index 1. Both the
    // active area and the player's place must follow it.
    record.missions[0].areaType = AreaType::Area_2;
    Rig rig(std::move(record));
    rig.Start();
    ASSERT_EQ(rig.areas.size(), 3u);
    EXPECT_FALSE(rig.areas[0]->GetObject().IsActive());
    EXPECT_TRUE(rig.areas[1]->GetObject().IsActive());
    EXPECT_FALSE(rig.areas[2]->GetObject().IsActive());
    EXPECT_EQ(rig.missions->currentArea, rig.areas[1]);
    // The first index is now 1: the same list and point as in other tests, but in the second area.
    ExpectAt(rig.hub->playerController, PointOf(1, 1, 0));
}

TEST(MissionSpawn, AMapWithoutTheMissionsAreaTypeFallsBackToItsFirstAreaWithAWarning) {
    battletest::RigOptions options;
    // No area of the mission's type is built, so index 0 now holds an Area_2 area.
    options.areas = {AreaType::Area_2, AreaType::Area_3};
    PlayerData record = MissionRecord({G{1, 1, G::AllyType::Ally}, G{2, 2, G::AllyType::Enemies}});
    record.missions[0].areaType = AreaType::Area_1;
    Rig rig(std::move(record), options);
    af::LogCapture log;
    rig.Start();
    // The message names the missing type by its enum value, which is 0 for Area_1.
    EXPECT_TRUE(log.Contains("no area of type 0"));
    EXPECT_EQ(rig.missions->currentArea, rig.areas[0]);
    EXPECT_EQ(rig.hub->allTanks.size(), 3u);
    // PointOf counts areas by their position in the rig, not by type, so the fallback area is 0.
    // The groups still spawn in full there: 1 + 2 = 3 tanks.
    ExpectAt(rig.hub->playerController, PointOf(0, 1, 0));
    EXPECT_EQ(rig.hub->EnemyAmount(), 2);
}

// A battlefield type with the number of tanks expected on each side. The player is included in
// playerSide.
struct SizeCase {
    BattleFieldType type;
    int playerSide;
    int enemySide;
};

class BattlefieldSizes : public ::testing::TestWithParam<SizeCase> {};

// Battlefield mode has no spawn groups to read: the size type alone decides the counts. The
// player's side fills list 1 from point 0, then the enemies fill list 2 from point 0.
TEST_P(BattlefieldSizes, FillBothSidesFromListsOneAndTwo) {
    const SizeCase c = GetParam();
    PlayerData record = MakeRecord();
    record.currentGameMode = GameMode::Battlefield;
    record.currentBattlefieldType = c.type;
    Rig rig(std::move(record));
    rig.Start();

    ASSERT_EQ(rig.hub->allTanks.size(), static_cast<size_t>(c.playerSide + c.enemySide));
    ExpectAt(rig.hub->playerController, PointOf(0, 1, 0));
    for (int k = 0; k < c.playerSide; ++k) ExpectAt(rig.hub->allTanks[static_cast<size_t>(k)].Get(), PointOf(0, 1, k));
    // Enemies start right after the player's side. For type Four that is index 1, so k = 9 reads
    // index 10, the last of 11 tanks.
    for (int k = 0; k < c.enemySide; ++k)
        ExpectAt(rig.hub->allTanks[static_cast<size_t>(c.playerSide + k)].Get(), PointOf(0, 2, k));
    EXPECT_EQ(static_cast<int>(rig.TanksOf(Side::AntiNazy).size()), c.playerSide);
    EXPECT_EQ(static_cast<int>(rig.TanksOf(Side::Nazy).size()), c.enemySide);
    EXPECT_EQ(rig.hub->EnemyAmount(), c.enemySide);
}

// The sizes include an uneven one, 1 against 10, which would expose code that assumes both sides
// are equal.
INSTANTIATE_TEST_SUITE_P(Sizes, BattlefieldSizes,
                         ::testing::Values(SizeCase{BattleFieldType::One, 2, 2}, SizeCase{BattleFieldType::Two, 4, 4},
                                           SizeCase{BattleFieldType::Three, 8, 8},
                                           SizeCase{BattleFieldType::Four, 1, 10}),
                         [](const auto& info) { return EnumName(info.param.type); });

// The chosen side outranks the chosen tank. With Nazy selected and an AntiNazy tank current, the
// player must get an owned Nazy tank, and the first in list order wins.
TEST(PlayerTank, OfTheOtherSideGivesWayToTheFirstOwnedTankOfTheChosenSide) {
    for (GameMode mode : {GameMode::Missions, GameMode::Battlefield}) {
        SCOPED_TRACE(static_cast<int>(mode));
        PlayerData record = MakeRecord();
        record.currentGameMode = mode;
        record.currentPlayerAlly = Side::Nazy;
        // This points at an element of the record's own list, and the record is then moved into
        // the rig, not copied.
        record.currentPlayerTank = &record.tanks[0];  // Alpha, AntiNazy
        record.tanks[3].unlock = true;                // Ost owned too, but after Nord
        Rig rig(std::move(record));
        rig.Start();
        ASSERT_NE(rig.hub->playerController, nullptr);
        EXPECT_EQ(rig.hub->playerController->tankNameKey, "Nord");
        // Both default layouts are two against two: allies take the player's side.
        EXPECT_EQ(rig.TanksOf(Side::Nazy).size(), 2u);
        EXPECT_EQ(rig.TanksOf(Side::AntiNazy).size(), 2u);
        // Enemies are whoever opposes the player, so here the two AntiNazy tanks are the ones
        // counted.
        EXPECT_EQ(rig.hub->EnemyAmount(), 2);
    }
}

TEST(ComputerTanks, ComeFromEveryTypeOfTheirSideOwnedOrNot) {
    PlayerData record = MakeRecord();
    record.currentGameMode = GameMode::Battlefield;
    // This size puts ten tanks on the enemy side, giving the draw many chances to show both types.
    record.currentBattlefieldType = BattleFieldType::Four;
    Rig rig(std::move(record));
    rig.Start();
    // A set drops repeats, so the comparison below also fails if a type of the wrong side slips
    // in.
    std::set<std::string> enemyTypes;
    for (TankController* t : rig.TanksOf(Side::Nazy)) enemyTypes.insert(t->tankNameKey);
    // Ten draws from two types: both come up unless the generator is broken.
    EXPECT_EQ(enemyTypes, (std::set<std::string>{"Nord", "Ost"}));
}

TEST(DetectionZone, TakesThePlayersDetectionRadiusInBothModes) {
    for (GameMode mode : {GameMode::Missions, GameMode::Battlefield}) {
        SCOPED_TRACE(static_cast<int>(mode));
        PlayerData record = MakeRecord();
        record.currentGameMode = mode;
        record.tanks[0].tankStats.detectRadius = 72;
        // Raises the upgrade above the base value of 72, so reading the base alone would be
        // noticed.
        record.tanks[0].FindProgress(UpgradeData::UpgradeType::detectRadius)->upgradeProgress = 3;
        Rig rig(std::move(record));
        rig.Start();
        TankController* player = rig.hub->playerController;
        ASSERT_NE(player, nullptr);
        Detecter* zone = nullptr;
        // Keeps the last zone found; no count is checked here.
        for (Detecter* d : rig.engine.FindAll<Detecter>()) zone = d;
        ASSERT_NE(zone, nullptr);
        ASSERT_NE(zone->col, nullptr);
        // Calculated from the rig's record, since the local one has been moved from.
        const float expected = rig.record.CharacteristicValue(rig.record.tanks[0], UpgradeData::UpgradeType::detectRadius);
        EXPECT_NE(expected, 72.0f);  // the upgrade counts
        EXPECT_FLOAT_EQ(zone->col->radius, expected);
        // The two modes attach the zone differently. On a battlefield it is a child of the
        // player's tank and the controller knows it; in a mission it has no parent and refers to
        // the tank through its owner handle.
        if (mode == GameMode::Battlefield) {
            EXPECT_EQ(zone->GetObject().Parent(), &player->GetObject());
            EXPECT_EQ(player->detecter, zone);
        } else {
            EXPECT_EQ(zone->GetObject().Parent(), nullptr);
            EXPECT_EQ(zone->owner.Get(), &player->GetObject());
        }
    }
}

TEST(TankTemplates, AreFoundByTheirTanksKeyExactlyNotByTheirName) {
    Rig rig(MakeRecord());
    // Builds a template factory for a tank with the given key. The inner lambda copies the key
    // because it is called after this function has returned.
    auto tankWithKey = [](std::string key) {
        return [key](af::Engine& e) {
            af::Object* root = e.CreateObject("Probe");
            root->AddComponent<TankController>()->tankNameKey = key;
            return root;
        };
    };
    rig.engine.RegisterTemplate("Test/Nord", tankWithKey("Alpha "));  // named like one tank, keyed untrimmed
    rig.engine.RegisterTemplate("Test/Heavy", tankWithKey("Nord"));
    // The decoys stand first. A match by template name would return Test/Nord for "Nord", and one
    // that trimmed keys would return it for "Alpha", because its key ends in a space.
    rig.spawner->tanks = {"Test/Nord", "Test/Heavy", "Test/Tanks/Alpha"};
    EXPECT_EQ(rig.spawner->TemplateFor("Nord"), "Test/Heavy");
    EXPECT_EQ(rig.spawner->TemplateFor("Alpha"), "Test/Tanks/Alpha");
    // No template in this list carries the key Ost, so there is nothing to return.
    EXPECT_EQ(rig.spawner->TemplateFor("Ost"), "");
}
