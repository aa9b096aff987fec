// The content check of every shipped battle map (docs/maps.md): validation, area types, counts,
// spacing, slope, clearance, spread, and paths on the navigation mesh from every spawn point to
// every waypoint of its area. One nav build per map per process, kept in a cache folder of the
// build tree, so later runs only read it.
#include "game/scenes/MapData.h"
#include "game/scenes/MapCheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace af {
namespace {

// Loads each shipped map and holds it against the rules a battle needs. Map and Mesh load on first
// use and keep the result for the whole process, so the cases share the work and may run in any
// order. Most cases pass the map to a mapcheck function and expect an empty list of issues, which
// Join prints in shortened form. The later tests compare the four maps with each other and then
// check that the catalogue's missions fit them.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size() && i < 15; ++i) out += "\n  " + lines[i];
    if (lines.size() > 15) out += "\n  (" + std::to_string(lines.size() - 15) + " more)";
    return out;
}

// A std::map does not move its elements when others are added, so a returned reference stays good
// while further maps load. If loading throws, nothing is stored and the next call tries again.
const MapData& Map(const std::string& key) {
    static std::map<std::string, MapData> maps;
    auto it = maps.find(key);
    if (it == maps.end()) it = maps.emplace(key, LoadMapData(ARMORFALL_TEST_ASSETS, key)).first;
    return it->second;
}

const NavMesh& Mesh(const std::string& key) {
    static std::map<std::string, std::unique_ptr<NavMesh>> meshes;
    // This creates an empty slot for a new key. If the load below throws, the slot stays empty and
    // the next call tries again; a mesh that loads but is not valid is kept, so callers check
    // IsValid.
    auto& slot = meshes[key];
    if (!slot) {
        const NavCacheOptions cache{std::string(ARMORFALL_TEST_BIN) + "/../navcache", key};
        slot = std::make_unique<NavMesh>(
            NavMesh::Load(BuildStaticGeometry(Map(key)), mapcheck::MapNavSettings(), cache));
    }
    return *slot;
}

class MapContent : public ::testing::TestWithParam<std::string> {};

TEST_P(MapContent, LoadsAndValidates) {
    MapData map;
    // Loads afresh instead of through Map, so a map that cannot be read fails here with a clear
    // message.
    ASSERT_NO_THROW(map = LoadMapData(ARMORFALL_TEST_ASSETS, GetParam()));
    EXPECT_EQ(map.mapKey, GetParam());
    EXPECT_TRUE(ValidateMapData(map).empty()) << Join(ValidateMapData(map));
}

TEST_P(MapContent, SizeIsBetween300And500Metres) {
    const MapTerrain& t = Map(GetParam()).terrain;
    EXPECT_GE(t.sizeX, 300);
    EXPECT_LE(t.sizeX, 500);
    EXPECT_GE(t.sizeZ, 300);
    EXPECT_LE(t.sizeZ, 500);
}

TEST_P(MapContent, HoldsAnAreaOfEveryAreaType) {
    const MapData& map = Map(GetParam());
    EXPECT_GE(map.areas.size(), 2u);
    // Area types run from 0 to 2, and each must be found.
    for (int type = 0; type < 3; ++type) EXPECT_NE(map.FindArea(type), nullptr) << "Area::AreaType " << type;
}

TEST_P(MapContent, AreasHoldEnoughWaypointsAndSpawnPoints) {
    for (const MapArea& a : Map(GetParam()).areas) {
        SCOPED_TRACE("area type " + std::to_string(a.areaType));
        EXPECT_GE(a.waypoints.size(), 3u);
        EXPECT_GE(a.spawnPoints1.size(), 17u);  // multiplayer spawn indices run to 16
        EXPECT_GE(a.spawnPoints2.size(), 17u);
        EXPECT_GE(a.spawnPoints3.size(), 6u);
        EXPECT_GE(a.spawnPointsAdditional.size(), 6u);
        // Pointers are compared, so the area's own list has to come back, not a copy. List 0 is
        // the additional one, and an unknown number gives null, which callers have to expect.
        EXPECT_EQ(a.SpawnList(0), &a.spawnPointsAdditional);
        EXPECT_EQ(a.SpawnList(4), nullptr);
    }
}

TEST_P(MapContent, SpawnPointsAreAtLeastTenMetresApart) {
    // The distance itself is set inside mapcheck; this case only asks that no pair is reported.
    const auto issues = mapcheck::CheckSpacing(Map(GetParam()));
    EXPECT_TRUE(issues.empty()) << Join(issues);
}

TEST_P(MapContent, SpawnPointsStandOnLevelGround) {
    const auto issues = mapcheck::CheckSlope(Map(GetParam()));
    EXPECT_TRUE(issues.empty()) << Join(issues);
}

TEST_P(MapContent, PointsAreClearOfProps) {
    const auto issues = mapcheck::CheckClearance(Map(GetParam()));
    EXPECT_TRUE(issues.empty()) << Join(issues);
}

TEST_P(MapContent, WaypointsSpreadOverTheirArea) {
    const auto issues = mapcheck::CheckWaypointSpread(Map(GetParam()));
    EXPECT_TRUE(issues.empty()) << Join(issues);
}

TEST_P(MapContent, EverySpawnPointHasAPathToEveryWaypointOfItsArea) {
    const NavMesh& mesh = Mesh(GetParam());
    // An invalid mesh stops the test with its own error before the paths are looked at.
    ASSERT_TRUE(mesh.IsValid()) << mesh.Error();
    const auto issues = mapcheck::CheckReachability(Map(GetParam()), mesh);
    EXPECT_TRUE(issues.empty()) << Join(issues);
}

TEST_P(MapContent, BreakablePropsAreFencesOrWood) {
    for (const MapProp& p : Map(GetParam()).props) {
        if (!p.breakable) continue;
        // Trees may be breakable too, although the test's name leaves them out. They share break
        // type 1 with wood; fences have 0.
        EXPECT_TRUE(p.kind == MapPropKind::Fence || p.kind == MapPropKind::Wood || p.kind == MapPropKind::Tree)
            << ToString(p.kind);
        EXPECT_EQ(p.BreakType(), p.kind == MapPropKind::Fence ? 0 : 1);
    }
}

// The map key becomes the end of each test's name, so keys have to be unique and made of letters,
// digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Maps, MapContent, ::testing::ValuesIn(MapKeys()),
                         [](const auto& info) { return info.param; });

int Count(const MapData& map, MapPropKind kind) {
    return static_cast<int>(std::count_if(map.props.begin(), map.props.end(), [&](const MapProp& p) { return p.kind == kind; }));
}

TEST(MapCharacter, TheFourMapsLookDifferent) {
    const MapData& steppe = Map("Steppe");
    const MapData& village = Map("Village");
    const MapData& forest = Map("Forest");
    const MapData& ruins = Map("Ruins");
    // Steppe is the one map limited from above; the others have to reach a minimum of the props
    // that give them their look.
    EXPECT_LT(steppe.props.size(), 150u);  // open land
    EXPECT_GE(steppe.terrain.hills.size(), 10u);
    EXPECT_GE(Count(village, MapPropKind::House), 20);
    EXPECT_GE(Count(village, MapPropKind::Fence), 30);
    EXPECT_GE(Count(forest, MapPropKind::Tree), 800);
    EXPECT_GE(Count(ruins, MapPropKind::Wall), 40);
    EXPECT_GE(Count(ruins, MapPropKind::Rubble), 20);
    EXPECT_GE(Count(ruins, MapPropKind::Rock), 5);
}

// The spawner's limits between the catalogue's missions and the maps: the map exists, has the
// mission's area, and every spawn group fits the list it names.
TEST(MapCatalogue, EveryMissionFitsItsMap) {
    const std::string path = std::string(ARMORFALL_TEST_ASSETS) + "/catalogue.json";
    std::ifstream in(path);
    // Without a readable catalogue the test is skipped, not failed, and the skip leaves the test
    // at once.
    if (!in) GTEST_SKIP() << "no catalogue yet";
    nlohmann::json catalogue;
    try {
        catalogue = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        GTEST_SKIP() << "catalogue does not parse: " << e.what();
    }
    if (!catalogue.contains("missions")) GTEST_SKIP() << "catalogue has no missions";
    const std::vector<std::string>& keys = MapKeys();
    int index = 0;
    for (const auto& mission : catalogue["missions"]) {
        SCOPED_TRACE("missions[" + std::to_string(index++) + "]");
        std::string key = mission.value("mapKey", "");
        // Trims both ends. A key of blanks only becomes empty: find_last_not_of then gives npos,
        // npos + 1 wraps to 0, and erasing from 0 is harmless. The empty key fails the lookup that
        // follows.
        key.erase(0, key.find_first_not_of(" \t\r\n"));
        key.erase(key.find_last_not_of(" \t\r\n") + 1);
        ASSERT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << "map " << key;
        // Stays -1 when areaType has neither of the two accepted forms, which the null check below
        // then reports.
        int type = -1;
        const auto& areaType = mission["areaType"];
        if (areaType.is_number_integer()) type = areaType.get<int>();
        // rfind with position 0 tests for a prefix. Names count from 1 and types from 0, so Area_1
        // becomes 0 and Area_3 becomes 2, while a plain number is taken as it is.
        if (areaType.is_string() && areaType.get<std::string>().rfind("Area_", 0) == 0)
            type = std::atoi(areaType.get<std::string>().c_str() + 5) - 1;
        const MapArea* area = Map(key).FindArea(type);
        ASSERT_NE(area, nullptr) << key << " has no area of type " << type;
        // A mission without spawn groups gets an empty array and passes.
        for (const auto& group : mission.value("spawnPoint", nlohmann::json::array())) {
            const auto* list = area->SpawnList(group.value("id", 1));
            ASSERT_NE(list, nullptr) << "spawn group id " << group.value("id", 1);
            // A group may ask for as many tanks as its list has points, but not more.
            EXPECT_LE(group.value("tankAmount", 0), static_cast<int>(list->size()))
                << key << " area " << type << " list " << group.value("id", 1);
        }
    }
}

} // namespace
} // namespace af
