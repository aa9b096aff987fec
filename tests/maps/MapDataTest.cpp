// The map model itself: loading errors, the height function, the static geometry, the checks
// catching broken content, and mapgen reproducing the committed files.
#include "game/scenes/MapData.h"
#include "game/scenes/MapCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace af {
namespace {

namespace fs = std::filesystem;

// Binary mode and the copy of the whole buffer keep the bytes as they are on disk, so callers can
// compare files exactly, line ends included. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The key doubles as the file name without its extension, so "Ruins" reads maps/Ruins.json under
// the assets folder fixed at build time.
std::string ShippedText(const std::string& key) {
    return ReadFile(fs::path(ARMORFALL_TEST_ASSETS) / "maps" / (key + ".json"));
}

// Turns the parser's exception into text that a test can search. An empty result means the text
// was accepted, and each search for a fragment in it then fails. An exception of another type is
// not caught here and fails the test by itself.
std::string ErrorOf(const std::string& text) {
    try {
        ParseMapData(text, "test.json");
    } catch (const MapDataError& e) {
        return e.what();
    }
    return "";
}

TEST(MapData, ParseErrorsNameTheFileTheKeyAndWhatWasExpected) {
    std::string e = ErrorOf("{ not json");
    EXPECT_NE(e.find("test.json"), std::string::npos) << e;

    // One number where two belong: the message has to carry the file name handed to the parser,
    // the dotted path of the key and the shape that was expected.
    e = ErrorOf(R"({"format": 1, "mapKey": "X", "terrain": {"size": [400]}, "props": [], "areas": []})");
    EXPECT_NE(e.find("test.json"), std::string::npos) << e;
    EXPECT_NE(e.find("terrain.size"), std::string::npos) << e;
    EXPECT_NE(e.find("expected an array of 2 numbers"), std::string::npos) << e;

    e = ErrorOf(R"({"format": 1, "mapKey": "X", "terrain": {"size": [400, 400]},
                    "props": [{"kind": "tank", "position": [0, 0, 0], "size": [1, 1, 1]}], "areas": []})");
    EXPECT_NE(e.find("props[0].kind"), std::string::npos) << e;

    // The bad value is the second number of the first waypoint. The path counts from zero through
    // both arrays, hence areas[0].waypoints[0].
    e = ErrorOf(R"({"format": 1, "mapKey": "X", "terrain": {"size": [400, 400]}, "props": [],
                    "areas": [{"areaType": 0, "center": [0, 0], "extent": [10, 10], "waypoints": [[0, "a", 0]]}]})");
    EXPECT_NE(e.find("areas[0].waypoints[0]"), std::string::npos) << e;

    // Here the key is absent, not malformed, which has its own wording.
    e = ErrorOf(R"({"format": 1, "mapKey": "X", "props": [], "areas": []})");
    EXPECT_NE(e.find("'terrain': missing"), std::string::npos) << e;

    e = ErrorOf(R"({"format": 2, "mapKey": "X", "terrain": {"size": [400, 400]}, "props": [], "areas": []})");
    EXPECT_NE(e.find("format 1"), std::string::npos) << e;
}

TEST(MapData, ValidationNamesTheBrokenLimit) {
    // Starting from a shipped map that validates without errors means that whatever is reported
    // further down comes from the three edits made here.
    MapData map = ParseMapData(ShippedText("Ruins"), "Ruins.json");
    ASSERT_TRUE(ValidateMapData(map).empty());
    // One point below the minimum of 17, so the message must give both the limit and the number
    // found.
    map.areas[1].spawnPoints2.resize(16);
    // This single edit has to raise two errors: 7 is no known type, and the map is left without an
    // area of type 2, which this one was.
    map.areas[2].areaType = 7;
    map.areas[0].waypoints[0].y += 5;
    const auto errors = ValidateMapData(map);
    // The validator returns a list and does not stop at the first problem, so the three broken
    // areas are looked for in any order.
    auto has = [&](const std::string& fragment) {
        for (const auto& e : errors)
            if (e.find(fragment) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("areas[1].spawnPoints2': expected at least 17 points, found 16"));
    EXPECT_TRUE(has("areas[2].areaType': expected an Area::AreaType 0, 1 or 2, found 7"));
    EXPECT_TRUE(has("expected an area of Area::AreaType 2"));
    EXPECT_TRUE(has("areas[0].waypoints[0]': expected y on the ground"));
}

TEST(MapData, LoadingAMissingOrMisnamedMapThrowsWithThePath) {
    try {
        // FAIL leaves the test when nothing is thrown. It needs no cleanup, since no folder has
        // been made yet.
        LoadMapData(ARMORFALL_TEST_ASSETS, "Atlantis");
        FAIL();
    } catch (const MapDataError& e) {
        EXPECT_NE(std::string(e.what()).find("maps/Atlantis.json"), std::string::npos);
    }
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("armorfall-maps-" + std::to_string(::getpid()));
    fs::create_directories(dir / "maps");
    // The file is named Steppe2 while its mapKey still says Steppe, and that mismatch is what must
    // be refused. The unnamed stream closes at the end of the statement, so the text is on disk
    // before the load.
    std::ofstream(dir / "maps" / "Steppe2.json") << ShippedText("Steppe");
    try {
        LoadMapData(dir.string(), "Steppe2");
        // Unlike FAIL, this records the failure and goes on, so the folder is still removed below.
        ADD_FAILURE();
    } catch (const MapDataError& e) {
        EXPECT_NE(std::string(e.what()).find("key 'mapKey': expected \"Steppe2\""), std::string::npos) << e.what();
    }
    fs::remove_all(dir);
}

TEST(MapData, JsonRoundTripKeepsEverything) {
    const MapData map = ParseMapData(ShippedText("Village"), "Village.json");
    const std::string again = MapDataToJson(map);
    // The texts are compared byte for byte, so the order of keys, the number format and the
    // spacing count as well as the values. A field lost in reading or in writing shows up as a
    // difference.
    EXPECT_EQ(again, ShippedText("Village"));
}

TEST(MapTerrain, HeightIsBilinearOnTheGridPlusHills) {
    MapTerrain t;
    t.sizeX = t.sizeZ = 200;
    t.grid.columns = t.grid.rows = 3;  // samples at -100, 0, 100
    // Only the middle sample, fifth of nine, is raised. The ground is a tent of height 10 that
    // falls to 0 at the outer samples.
    t.grid.heights = {0, 0, 0, 0, 10, 0, 0, 0, 0};
    EXPECT_FLOAT_EQ(t.Height(0, 0), 10);
    // Halfway from 10 to 0 along x gives 5. Halfway along both axes gives 10 * 0.5 * 0.5 = 2.5.
    EXPECT_FLOAT_EQ(t.Height(50, 0), 5);
    EXPECT_FLOAT_EQ(t.Height(50, 50), 2.5f);
    EXPECT_FLOAT_EQ(t.Height(-100, -100), 0);
    EXPECT_FLOAT_EQ(t.Height(-500, 0), 0);  // clamped outside
    // A hill is x, z, radius and height. At its centre the full 4 is added to a grid height of 10
    // * 0.4 * 0.4 = 1.6, making 5.6. At z = 80 the distance equals the radius of 20, and only the
    // grid's 0.8 is left.
    t.hills.push_back({60, 60, 20, 4});
    EXPECT_NEAR(t.Height(60, 60), 4 + 10 * 0.4f * 0.4f, 1e-4);
    EXPECT_NEAR(t.Height(60, 80), 10 * 0.4f * 0.2f, 1e-4);  // the hill's rim adds nothing
    // At this point the grid rises 0.05 per unit along x and the same along z, so the steepest
    // rise is 0.05 * sqrt(2), about 0.071 or 4 degrees. The hill does not reach here.
    EXPECT_NEAR(t.SlopeDegrees(-50, -50), std::atan(0.05f * std::sqrt(2.0f)) * 180 / 3.14159265f, 0.1f);
}

TEST(MapGeometry, TerrainTrianglesFaceUpAndPropsBecomeObstaclesUnlessBreakable) {
    const MapData map = ParseMapData(ShippedText("Village"), "Village.json");
    const NavGeometry g = BuildStaticGeometry(map);
    // A side has one vertex more than it has cells: 400 units at a spacing of 4 would give 101
    // vertices and 100 cells. The same n serves both axes, so the map has to be square. Each
    // vertex is three floats, each cell two triangles or six indices.
    const int n = static_cast<int>(map.terrain.sizeX / map.terrain.meshSpacing) + 1;
    EXPECT_EQ(g.vertices.size(), static_cast<size_t>(n) * n * 3);
    EXPECT_EQ(g.indices.size(), static_cast<size_t>(n - 1) * (n - 1) * 6);
    for (size_t t = 0; t < g.indices.size(); t += 3) {
        const float* a = &g.vertices[g.indices[t] * 3];
        const float* b = &g.vertices[g.indices[t + 1] * 3];
        const float* c = &g.vertices[g.indices[t + 2] * 3];
        // Two edges from the same corner. The y of their cross product is positive only if the
        // corners run in the order that makes the triangle face up, and a flat or reversed one
        // fails.
        const float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        ASSERT_GT(e0[2] * e1[0] - e0[0] * e1[2], 0) << "triangle " << t / 3;  // normal's y
    }
    size_t solid = 0;
    for (const MapProp& p : map.props) solid += p.breakable ? 0 : 1;
    ASSERT_EQ(g.obstacles.size(), solid);
    // Each column reaches from below the ground to above the prop.
    size_t k = 0;
    for (const MapProp& p : map.props) {
        if (p.breakable) continue;
        // The index k moves on only for props that are not breakable, so this also requires the
        // obstacles to keep the order of the props. The count was asserted above, so k stays in
        // range.
        const NavBox& box = g.obstacles[k++];
        EXPECT_LT(box.center.y - box.halfExtents.y, p.position.y);
        EXPECT_GE(box.center.y + box.halfExtents.y, p.position.y + p.size.y - 0.01f);
    }
}

TEST(MapCheck, CatchesCrowdedSteepAndBlockedPoints) {
    MapData map = ParseMapData(ShippedText("Ruins"), "Ruins.json");
    MapArea& area = map.areas[0];
    // Copying the first point and moving it 4 along x leaves the pair exactly 4 apart, which must
    // count as too close. The edits in this test pile up on one map.
    area.spawnPoints3[1].position = area.spawnPoints3[0].position;
    area.spawnPoints3[1].position.x += 4;
    EXPECT_FALSE(mapcheck::CheckSpacing(map).empty());

    // The iterator is dereferenced directly, so Ruins has to contain a wall. The reference stays
    // good because no prop is added or removed afterwards.
    const MapProp& wall = *std::find_if(map.props.begin(), map.props.end(),
                                        [](const MapProp& p) { return p.kind == MapPropKind::Wall; });
    area.spawnPoints1[0].position = wall.position;
    const auto blocked = mapcheck::CheckClearance(map);
    ASSERT_FALSE(blocked.empty());
    EXPECT_NE(blocked[0].find("areas[0].spawnPoints1[0]"), std::string::npos) << blocked[0];

    // A rise of 8 within a radius of 10 averages 0.8, about 39 degrees, right around a spawn
    // point.
    map.terrain.hills.push_back({area.spawnPoints2[0].position.x, area.spawnPoints2[0].position.z, 10, 8});
    EXPECT_FALSE(mapcheck::CheckSlope(map).empty());

    for (MapVec3& w : area.waypoints) w = area.waypoints[0];
    EXPECT_FALSE(mapcheck::CheckWaypointSpread(map).empty());
}

TEST(MapCheck, CatchesAnUnreachableWaypoint) {
    MapData map = ParseMapData(ShippedText("Steppe"), "Steppe.json");
    // Wall the first waypoint of area 1 in with four long houses.
    const MapVec3 w = map.areas[1].waypoints[0];
    // Sides 0 and 2 stand 15 away along z, sides 1 and 3 stand 15 away along x and are turned by
    // 90 degrees. Each is 40 long and so reaches 20 either way from its middle, past the corners
    // at 15, which leaves no gap to slip through.
    for (int side = 0; side < 4; ++side) {
        MapProp p;
        p.kind = MapPropKind::House;
        p.size = {40, 6, 2};
        p.yaw = side % 2 == 0 ? 0.0f : 90.0f;
        p.position = {w.x + (side == 1 ? 15.0f : side == 3 ? -15.0f : 0.0f), w.y,
                      w.z + (side == 0 ? 15.0f : side == 2 ? -15.0f : 0.0f)};
        map.props.push_back(p);
    }
    // The mesh is built from the map's geometry, so the houses must be in the map before this
    // point.
    const NavMesh mesh = NavMesh::Build(BuildStaticGeometry(map), mapcheck::MapNavSettings());
    const auto issues = mapcheck::CheckReachability(map, mesh);
    ASSERT_FALSE(issues.empty());
    EXPECT_NE(issues[0].find("to areas[1].waypoints[0]"), std::string::npos) << issues[0];
}

TEST(MapGen, ReproducesTheCommittedMapsFromTheirSeeds) {
    const fs::path out = fs::temp_directory_path() / ("armorfall-mapgen-" + std::to_string(::getpid()));
    fs::create_directories(out);
    const std::string command = std::string(ARMORFALL_TEST_BIN) + "/mapgen --out " + out.string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The bool comparison keeps a mismatch from printing two whole map files. The message names
    // the file and the way to renew it.
    for (const std::string& key : MapKeys())
        EXPECT_TRUE(ReadFile(out / (key + ".json")) == ShippedText(key))
            << key << ".json differs from what mapgen writes: run build/bin/mapgen and commit";
    fs::remove_all(out);
}

TEST(MapGen, CheckReadsTheFilesInTheFolderGivenWithOut) {
    // A folder that is not called maps, beside no assets folder: the check must look in it.
    const fs::path out = fs::temp_directory_path() / ("armorfall-mapgen-check-" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would put stale files before the check.
    fs::remove_all(out);
    fs::create_directories(out);
    // Both runs share this command: without --check it writes Village.json into the folder, with
    // --check it reads it back from there.
    const std::string mapgen = std::string(ARMORFALL_TEST_BIN) + "/mapgen --map Village --out " + out.string();
    ASSERT_EQ(std::system((mapgen + " > /dev/null").c_str()), 0);
    EXPECT_EQ(std::system((mapgen + " --check > /dev/null 2>&1").c_str()), 0) << "the file just written passes";
    // The same file broken: the check finds it there and fails, naming it.
    std::string text = ReadFile(out / "Village.json");
    // The replaced text is 8 characters long, quotes included, and so is the new one. The file
    // remains well-formed JSON, so the check has to fail on the missing key and not on the syntax.
    text.replace(text.find("\"mapKey\""), 8, "\"mapKay\"");
    { std::ofstream(out / "Village.json", std::ios::binary | std::ios::trunc) << text; }
    const std::string log = (out / "check.log").string();
    // Both output streams go to the log, so the path is found whichever of them the message is
    // written to.
    EXPECT_NE(std::system((mapgen + " --check > " + log + " 2>&1").c_str()), 0);
    EXPECT_NE(ReadFile(log).find((out / "Village.json").string()), std::string::npos) << ReadFile(log);
    fs::remove_all(out);
}

} // namespace
} // namespace af
