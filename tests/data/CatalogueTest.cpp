/*
 * Checks the authored catalogue from two sides: its values make a playable game, and the loader
 * refuses damaged versions of it. The first tests load the file into a PlayerData record and hold
 * its tanks, missions, crew and initial choices against limits kept here. The broken cases take
 * the same file as raw JSON, damage it in one respect and pass it to Catalogue::FromJson, which
 * must throw a CatalogueError naming the key. The last test covers files that are absent or cannot
 * be parsed. A test that needs the catalogue reads it afresh, so no change carries over.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "DataTestSupport.h"
#include "game/data/TextTrim.h"

using nlohmann::json;
using UpgradeType = UpgradeData::UpgradeType;

namespace {

// Stays raw JSON and bypasses the loader's checks, so a case can bend it into a state that no
// loaded record could have.
json AuthoredJson() { return json::parse(datatest::ReadText(datatest::CataloguePath())); }

// The sizes of the spawn lists every map area has: the additional list (id 0) and lists 1-3.
const std::map<int, int> spawnListSize = {{0, 6}, {1, 17}, {2, 17}, {3, 6}};
// Keys are compared exactly, including case. A new map has to be added here before a mission may
// use it, and its spawn lists have to fit the sizes above.
const std::set<std::string> mapKeys = {"Steppe", "Village", "Forest", "Ruins"};

// The garage's full-bar values.
float FullBar(UpgradeType type) {
    switch (type) {
    case UpgradeType::armor: return 650;
    case UpgradeType::speed: return 70;
    case UpgradeType::damage: return 320;
    case UpgradeType::reload: return 3.5f;
    case UpgradeType::detectRadius: return 140;
    }
    // A type that is not listed gets a bar of 0. No value can meet that, since the statistics test
    // asks for more than 0 and at most the bar, so a forgotten type fails there.
    return 0;
}

} // namespace

TEST(AuthoredCatalogueTest, HasEnoughTanksPerSideAndAFreeOwnedOne) {
    const PlayerData record = datatest::AuthoredRecord();
    for (auto side : {Tank::AllyType::AntiNazy, Tank::AllyType::Nazy}) {
        int count = 0, free = 0;
        for (const Tank& tank : record.tanks)
            if (tank.allyType == side) {
                ++count;
                // Price and ownership have to agree in both directions: a free tank is owned from
                // the start, and one with a price is not.
                if (tank.price == 0) {
                    ++free;
                    EXPECT_TRUE(tank.unlock) << tank.tankName;
                } else {
                    EXPECT_FALSE(tank.unlock) << tank.tankName;
                }
                EXPECT_FALSE(tank.tankSprite.empty()) << tank.tankName;
            }
        EXPECT_GE(count, 3) << static_cast<int>(side);
        EXPECT_GE(free, 1) << static_cast<int>(side);
    }
}

// The bars must never overflow, even at the highest level: the upgrade screen keeps offering a
// step while the level is at most upgradeMaxSteps, so a characteristic reaches maxSteps + 1.
TEST(AuthoredCatalogueTest, StatisticsStayInsideTheBarScalesAtEveryLevel) {
    const PlayerData record = datatest::AuthoredRecord();
    for (const Tank& tank : record.tanks)
        for (int t = 0; t < UpgradeData::UpgradeTypeCount; ++t) {
            const auto type = static_cast<UpgradeType>(t);
            const UpgradeData* row = record.FindUpgradeData(type);
            ASSERT_NE(row, nullptr);
            // With upgradeMaxSteps at 5, for example, the last step is still offered at level 5,
            // so level 6 is the highest to check.
            const int highest = row->upgradeMaxSteps + 1;
            // The value changes by the same step at each level, so the two ends cover every level
            // in between.
            for (int level : {0, highest}) {
                const float value = tank.tankStats.Get(type) + row->nextValueStep * static_cast<float>(level);
                EXPECT_LE(value, FullBar(type)) << tank.tankName << " type " << t << " level " << level;
                // A characteristic with a negative step shrinks as it is upgraded, so the lower
                // limit matters at the highest level too.
                EXPECT_GT(value, 0.0f) << tank.tankName << " type " << t << " level " << level;
            }
        }
}

TEST(AuthoredCatalogueTest, MissionsFitTheMapsAndPlaceThePlayerFirst) {
    const PlayerData record = datatest::AuthoredRecord();
    // Stops the test on a short list, because the next line reads the first mission without a
    // further check.
    ASSERT_GE(record.missions.size(), 21u);
    EXPECT_TRUE(record.missions[0].unlock);
    std::set<std::string> names;
    for (size_t i = 0; i < record.missions.size(); ++i) {
        const Mission& m = record.missions[i];
        // Adds the mission's index and name to every failure inside this pass of the loop, as most
        // checks below do not name it themselves.
        SCOPED_TRACE("mission " + std::to_string(i) + " " + m.missionName);
        EXPECT_EQ(mapKeys.count(m.mapKey), 1u) << "map key must be exact: \"" << m.mapKey << "\"";
        EXPECT_GE(static_cast<int>(m.areaType), 0);
        EXPECT_LE(static_cast<int>(m.areaType), 2);
        EXPECT_FALSE(m.missionName.empty());
        EXPECT_GE(m.missionText.size(), 20u);
        // insert reports false for a name that is already in the set, so the second of two equal
        // mission names fails.
        EXPECT_TRUE(names.insert(m.missionName).second);
        EXPECT_GT(m.reward, 0.0f);
        ASSERT_FALSE(m.spawnPoint.empty());
        EXPECT_EQ(m.spawnPoint[0].whoSpawn, Mission::SpawnPoint::AllyType::Ally);
        EXPECT_GE(m.spawnPoint[0].tankAmount, 1);
        int enemies = 0;
        // Two groups on the same list would stand tanks on the same points.
        std::set<int> lists;
        for (const auto& g : m.spawnPoint) {
            // Has to end the test on an unknown id, because at() on the next line would throw for
            // it.
            ASSERT_EQ(spawnListSize.count(g.id), 1u) << "id " << g.id;
            // A group may not be larger than its list has points: list 3 holds 6, so a group of 7
            // there fails.
            EXPECT_LE(g.tankAmount, spawnListSize.at(g.id)) << "id " << g.id;
            EXPECT_TRUE(lists.insert(g.id).second) << "id " << g.id;
            if (g.whoSpawn == Mission::SpawnPoint::AllyType::Enemies) enemies += g.tankAmount;
        }
        EXPECT_GT(enemies, 0) << "a mission without enemies never ends";
    }
}

TEST(AuthoredCatalogueTest, CrewHasFourPositionsOfThreeVariantsAndAStartingCommander) {
    const PlayerData record = datatest::AuthoredRecord();
    const auto& members = record.tankCrew.tankCrewMembers;
    ASSERT_EQ(members.size(), 4u);
    for (const auto& member : members) {
        EXPECT_GE(member.setup.size(), 3u);
        for (const auto& variant : member.setup) EXPECT_GE(variant.bonus.size(), 2u);
    }
    // ClearUpgradeProgress keeps member 0 as authored: that is the new player's crew.
    ASSERT_NE(members[0].CurrentSetUp(), nullptr);
    EXPECT_TRUE(members[0].CurrentSetUp()->unlock);
    // A member with no current variant returns null, so apart from the commander the new player
    // has no crew.
    for (size_t i = 1; i < members.size(); ++i) EXPECT_EQ(members[i].CurrentSetUp(), nullptr);
    EXPECT_GT(record.repairKit.price, 0);
}

TEST(AuthoredCatalogueTest, InitialChoicesSelectAnOwnedTankOfTheInitialSide) {
    const PlayerData record = datatest::AuthoredRecord();
    // The lines below dereference the pointer, so a missing selection has to end the test here.
    ASSERT_NE(record.currentPlayerTank, nullptr);
    EXPECT_TRUE(record.currentPlayerTank->unlock);
    EXPECT_EQ(record.currentPlayerTank->allyType, record.currentPlayerAlly);
    EXPECT_EQ(record.currentMission, 0);
}

// One way to damage the catalogue: the function edits the parsed document in place, and
// expectedKey is the part of the error that shows the right rule was hit.
struct BrokenCatalogue {
    const char* name;
    std::function<void(json&)> breakIt;
    const char* expectedKey;  // must appear in the error
    friend void PrintTo(const BrokenCatalogue& b, std::ostream* os) { *os << b.name; }
};

class BrokenCatalogueTest : public ::testing::TestWithParam<BrokenCatalogue> {};

TEST_P(BrokenCatalogueTest, IsRejectedNamingTheKey) {
    json document = AuthoredJson();
    GetParam().breakIt(document);
    try {
        // The name is only a label here, since the document is already parsed. It has to come back
        // as the prefix of the message.
        Catalogue::FromJson(document, "catalogue.json");
        FAIL() << "accepted";
    } catch (const CatalogueError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().expectedKey), std::string::npos) << e.what();
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix and not for the name somewhere in the text.
        EXPECT_EQ(std::string(e.what()).rfind("catalogue.json: ", 0), 0u) << e.what();
    }
}

// The cases address entries by index, so they rely on the order of the authored file:
// upgradeData[2] has to be the damage row, and a tank other than tanks[1] has to be the T-34.
// Reordering the catalogue means adjusting them. The price of 3000000000 lies above 2147483647,
// the largest signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, BrokenCatalogueTest,
    ::testing::Values(
        BrokenCatalogue{"DuplicateTrimmedName", [](json& d) { d["tanks"][1]["tankName"] = " T-34  "; },
                        "tanks[1].tankName: \"T-34\" names two tanks"},
        BrokenCatalogue{"EmptyName", [](json& d) { d["tanks"][2]["tankName"] = "   "; }, "tanks[2].tankName"},
        BrokenCatalogue{"SecondUpgradeRow", [](json& d) { d["upgradeData"][4]["upgradeType"] = "armor"; },
                        "upgradeData[4].upgradeType: a second row for armor"},
        BrokenCatalogue{"MissingUpgradeRow", [](json& d) { d["upgradeData"].erase(2); }, "upgradeData: no row for damage"},
        BrokenCatalogue{"DuplicateProgressEntry",
                        [](json& d) {
                            // All five types are present besides the repeated armor, so the
                            // duplicate is the only fault and no complaint about a missing entry
                            // can take its place.
                            d["tanks"][3]["upgradeProgress"] = json::array(
                                {{{"upgradeType", "armor"}}, {{"upgradeType", "armor"}}, {{"upgradeType", "speed"}},
                                 {{"upgradeType", "damage"}}, {{"upgradeType", "reload"}}, {{"upgradeType", "detectRadius"}}});
                        },
                        "tanks[3].upgradeProgress[1].upgradeType: a second entry for armor"},
        BrokenCatalogue{"MissingProgressEntry",
                        [](json& d) { d["tanks"][0]["upgradeProgress"] = json::array({{{"upgradeType", "armor"}}}); },
                        "tanks[0].upgradeProgress: no entry for speed"},
        BrokenCatalogue{"NoFreeNazyTank",
                        [](json& d) {
                            // Every tank of the side gets a price, because a single free one left
                            // over would satisfy the rule. The reference is needed to change the
                            // document and not a copy.
                            for (auto& t : d["tanks"])
                                if (t["allyType"] == "Nazy") t["price"] = 100;
                        },
                        "tanks: no tank of side Nazy has price 0"},
        BrokenCatalogue{"SecondCommander", [](json& d) { d["tankCrew"]["tankCrewMembers"][3]["tankMemberType"] = "Commander"; },
                        "tankCrew.tankCrewMembers[3].tankMemberType: a second member for Commander"},
        BrokenCatalogue{"TwoCurrentVariants",
                        [](json& d) { d["tankCrew"]["tankCrewMembers"][1]["setup"][0]["current"] = true,
                                      d["tankCrew"]["tankCrewMembers"][1]["setup"][2]["current"] = true; },
                        "tankCrew.tankCrewMembers[1].setup: 2 variants are current"},
        BrokenCatalogue{"OneBonusVariant", [](json& d) { d["tankCrew"]["tankCrewMembers"][2]["setup"][1]["bonus"].erase(1); },
                        "tankCrew.tankCrewMembers[2].setup[1].bonus"},
        BrokenCatalogue{"UnknownEnumName", [](json& d) { d["tanks"][0]["allyType"] = "Neutral"; },
                        "tanks[0].allyType: expected one of AntiNazy, Nazy"},
        BrokenCatalogue{"WrongKind", [](json& d) { d["tanks"][2]["tankStats"]["armor"] = "thick"; },
                        "tanks[2].tankStats.armor: expected a number"},
        BrokenCatalogue{"MissingKey", [](json& d) { d["missions"][5].erase("mapKey"); }, "missions[5].mapKey: missing"},
        BrokenCatalogue{"MisspeltKey", [](json& d) { d["missions"][0]["rian"] = true; }, "missions[0].rian: unknown key"},
        BrokenCatalogue{"PriceOutOfRange", [](json& d) { d["tanks"][1]["price"] = 3000000000LL; },
                        "tanks[1].price: number out of the 32-bit range"},
        BrokenCatalogue{"FirstGroupEnemies",
                        [](json& d) { d["missions"][3]["spawnPoint"][0]["whoSpawn"] = "Enemies"; },
                        "missions[3].spawnPoint: the first group must be an Ally group"},
        BrokenCatalogue{"SpawnListId", [](json& d) { d["missions"][4]["spawnPoint"][1]["id"] = 4; },
                        "missions[4].spawnPoint[1].id"},
        BrokenCatalogue{"UnknownSelectedTank", [](json& d) { d["initialChoices"]["currentPlayerTank"] = "Maus"; },
                        "initialChoices.currentPlayerTank: \"Maus\" is not the name of a tank"},
        BrokenCatalogue{"SelectedMissionOutOfRange", [](json& d) { d["initialChoices"]["currentMission"] = 99; },
                        "initialChoices.currentMission"},
        BrokenCatalogue{"NotAnObject", [](json& d) { d["repairKit"] = 5; }, "repairKit: expected an object"},
        BrokenCatalogue{"NegativeRepairPrice", [](json& d) { d["repairKit"]["price"] = -1; }, "repairKit.price"}),
    [](const ::testing::TestParamInfo<BrokenCatalogue>& info) { return std::string(info.param.name); });

// The first file does not exist and the second ends in the middle of an array. Both have to
// surface as a CatalogueError, so a caller needs to catch only one type and never sees the JSON
// library's own exception.
TEST(CatalogueLoadTest, UnreadableAndInvalidFilesAreErrorsNamingTheFile) {
    datatest::Scratch scratch;
    EXPECT_THROW(Catalogue::Load(scratch.Path() / "missing.json"), CatalogueError);
    datatest::WriteText(scratch.Path() / "broken.json", "{ \"tanks\": [ ");
    try {
        Catalogue::Load(scratch.Path() / "broken.json");
        FAIL();
    } catch (const CatalogueError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.json: not valid JSON"), std::string::npos) << e.what();
    }
}
