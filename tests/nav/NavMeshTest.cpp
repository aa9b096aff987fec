// The navigation layer on small made-up worlds: paths, failures, the agent and the cache.
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace af {
namespace {

namespace fs = std::filesystem;

// A flat square of side `size` centred at (cx, cz) at height y, as a grid of 2 m quads.
void AddPlane(NavGeometry& g, float cx, float cz, float size, float y) {
    // The cast drops any remainder, so `size` has to be a multiple of 2 to be covered in full: 100
    // gives 50 quads a side, while 5 would give 2 quads and only 4 m.
    const int n = static_cast<int>(size / 2.0f);
    // Vertices are stored as three floats each, so this is the index of the first one added here.
    // It lets several planes share one geometry: after the 51 x 51 points of a 100 m plane, the
    // next plane starts at 2601.
    const int base = static_cast<int>(g.vertices.size() / 3);
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= n; ++c)
            g.vertices.insert(g.vertices.end(), {cx - size / 2 + c * 2.0f, y, cz - size / 2 + r * 2.0f});
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // A row holds n + 1 vertices, so adding n + 1 moves one step along z and adding 1
            // moves one step along x.
            const int v00 = base + r * (n + 1) + c, v10 = v00 + 1, v01 = v00 + n + 1, v11 = v01 + 1;
            // Both triangles are wound so that their right-hand normal points up (+y). Swapping
            // two indices would turn the ground face down.
            g.indices.insert(g.indices.end(), {v00, v01, v10, v10, v01, v11});
        }
}

// A 100 m field with a 20 m house in the middle, and a separate 30 m island 40 m east of it.
NavGeometry World() {
    NavGeometry g;
    // The field covers x from -50 to 50 and the island from 90 to 120; no triangle bridges the gap
    // between them.
    AddPlane(g, 0, 0, 100, 0);
    AddPlane(g, 105, 0, 30, 0);
    // Centre, half extents, then the turn in degrees: a half extent of 10 makes the 20 m house.
    // The box runs from y = -2 to 6, so it cuts through the ground instead of resting on it.
    g.obstacles.push_back({{0, 2, 0}, {10, 4, 10}, 0});
    return g;
}

// Tests that need a different value change it on their own copy, so the rest of the settings stay
// equal between the meshes they compare.
NavSettings Settings() {
    NavSettings s;
    s.tileSize = 64;  // several tiles, so paths cross tile borders
    return s;
}

// The mesh is built once for the suite; the cache tests build their own.
const NavMesh& SharedMesh() {
    // Built on the first call, so a test run on its own gets it too. Tests that add obstacles
    // build a separate mesh, because a change here would reach the tests that run after them.
    static const NavMesh mesh = NavMesh::Build(World(), Settings());
    return mesh;
}

// Distance on the ground plane. Height is left out because the mesh surface may lie a little above
// or below the height asked for.
float Flat(NavVec3 a, NavVec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// An empty folder for one test, removed with the object. The process id and the test's full name
// are in the path, so tests running side by side don't share files. Create it inside a test body:
// outside a running test there is no current test info to read the name from.
class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() /
               ("armorfall-nav-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "." + info->name());
        // Clears what an earlier process with the same id may have left, since a leftover cache
        // file would change what a first load reports.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        // The overload with an error code doesn't throw on a file system error; an exception
        // leaving a destructor would end the whole test run.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Lists direct entries only, in no particular order, and throws if the folder doesn't exist.
std::vector<fs::path> Files(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
    return out;
}

TEST(NavMesh, BuildsAValidMesh) {
    ASSERT_TRUE(SharedMesh().IsValid()) << SharedMesh().Error();
    EXPECT_TRUE(SharedMesh().Error().empty());
}

TEST(NavMesh, PathCornersStartAtTheStartAndEndAtTheEnd) {
    // The straight line between these points crosses x = 0 at z = -2.5, inside the house, so the
    // ends are checked on a path that has to bend.
    const NavVec3 start{-40, 0, -40}, end{40, 0, 35};
    const NavPath path = SharedMesh().FindPath(start, end);
    ASSERT_TRUE(path.Ok()) << path.reason;
    ASSERT_GE(path.corners.size(), 2u);
    EXPECT_FLOAT_EQ(path.corners.front().x, start.x);
    EXPECT_FLOAT_EQ(path.corners.front().z, start.z);
    // x and z come back as given, but y may be taken from the mesh surface, hence the half metre
    // of tolerance.
    EXPECT_NEAR(path.corners.front().y, start.y, 0.5f);
    EXPECT_LT(Flat(path.corners.back(), end), 0.01f);
    EXPECT_TRUE(path.reason.empty());
}

TEST(NavMesh, PathGoesAroundTheHouseKeepingTheAgentRadius) {
    const NavPath path = SharedMesh().FindPath({-30, 0, 0}, {30, 0, 0});
    ASSERT_TRUE(path.Ok()) << path.reason;
    EXPECT_GT(path.corners.size(), 2u);  // not straight through
    const float clearance = Settings().agentRadius - 0.6f;  // voxels and simplification shave a little
    // Checks 21 points along every segment, because two corners can both be clear of the house
    // while the line between them cuts through it.
    for (size_t i = 0; i + 1 < path.corners.size(); ++i) {
        const NavVec3 a = path.corners[i], b = path.corners[i + 1];
        for (int k = 0; k <= 20; ++k) {
            const float t = k / 20.0f;
            const float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
            // Distance from the point to the house's square, where an axis counts only beyond 10
            // m. (12, 5) gives 2 and 0, so 2 m; (13, 14) gives 3 and 4, so 5 m. A point inside
            // gives 0.
            const float ox = std::max(0.0f, std::fabs(x) - 10.0f), oz = std::max(0.0f, std::fabs(z) - 10.0f);
            EXPECT_GE(std::hypot(ox, oz), clearance) << "segment " << i << " at " << x << "," << z;
        }
    }
}

TEST(NavMesh, AnEndInsideAnObstacleFailsCleanly) {
    const NavPath path = SharedMesh().FindPath({-40, 0, -40}, {0, 0, 0});
    EXPECT_FALSE(path.Ok());
    EXPECT_EQ(path.status, NavPathStatus::EndOffMesh);
    EXPECT_TRUE(path.corners.empty());
    // The reason has to name the end that failed, so a log line tells it apart from a bad start.
    EXPECT_NE(path.reason.find("end"), std::string::npos) << path.reason;
}

TEST(NavMesh, AStartOffTheMeshFailsCleanly) {
    // The field ends at x = -50, so this start is 250 m outside it.
    const NavPath path = SharedMesh().FindPath({-300, 0, 0}, {40, 0, 40});
    EXPECT_EQ(path.status, NavPathStatus::StartOffMesh);
    EXPECT_TRUE(path.corners.empty());
    EXPECT_FALSE(path.reason.empty());
}

TEST(NavMesh, AnEndOffTheMeshFailsCleanly) {
    EXPECT_EQ(SharedMesh().FindPath({-40, 0, 0}, {0, 50, 400}).status, NavPathStatus::EndOffMesh);
    EXPECT_EQ(SharedMesh().FindPath({-40, 0, 0}, {40, 30, 0}).status, NavPathStatus::EndOffMesh);  // too high up
}

// A wreck that comes to lie across the way: the mesh takes it, and paths go round it.
TEST(NavMesh, AnObstacleAddedLaterIsWalkedRoundAndItsFootprintIsOffTheMesh) {
    // A mesh of its own, since the obstacle added below stays in it.
    NavMesh mesh = NavMesh::Build(World(), Settings());
    ASSERT_TRUE(mesh.IsValid()) << mesh.Error();
    // The route runs along z = 30, well clear of the house, which ends at z = 10. Two corners
    // therefore mean a straight line, and a third can only come from the new obstacle.
    const NavVec3 from{-40, 0, 30}, to{40, 0, 30};
    ASSERT_EQ(mesh.FindPath(from, to).corners.size(), 2u) << "straight across the open field at first";

    // 6 m across the way, turned 90 degrees (its local z along world x), crossing a tile border.
    ASSERT_TRUE(mesh.AddObstacle({{0, 1, 30}, {8, 2, 3}, 90}));
    const NavPath around = mesh.FindPath(from, to);
    ASSERT_TRUE(around.Ok()) << around.reason;
    EXPECT_GT(around.corners.size(), 2u);
    for (size_t i = 0; i + 1 < around.corners.size(); ++i) {
        const NavVec3 a = around.corners[i], b = around.corners[i + 1];
        for (int k = 0; k <= 20; ++k) {
            const float t = k / 20.0f;
            const float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
            // The quarter turn swaps the half extents: 8 and 3 become 3 along x and 8 along z, so
            // the box covers x from -3 to 3 and z from 22 to 38. The point (5, 40) is 2 m off on
            // both axes, about 2.8 m away.
            const float ox = std::max(0.0f, std::fabs(x) - 3.0f), oz = std::max(0.0f, std::fabs(z - 30) - 8.0f);
            EXPECT_GE(std::hypot(ox, oz), 1.5f) << "segment " << i << " at " << x << "," << z;
        }
    }
    // The box's own centre was on the straight path before; now it can't be reached as an end.
    EXPECT_EQ(mesh.FindPath(from, {0, 0, 30}).status, NavPathStatus::EndOffMesh);
    EXPECT_TRUE(mesh.FindPath({-40, 0, -40}, {40, 0, -35}).Ok()) << "the rest of the mesh is as it was";

    // A box that is not sound, or a mesh that is not valid, changes nothing.
    EXPECT_FALSE(mesh.AddObstacle({{0, 1, -30}, {0, 2, 3}, 0}));
    EXPECT_FALSE(mesh.AddObstacle({{std::nanf(""), 1, -30}, {3, 2, 3}, 0}));
    // Both refused boxes were centred on this line, so a path that is still straight shows that
    // neither went in.
    EXPECT_EQ(mesh.FindPath({-40, 0, -30}, {40, 0, -30}).corners.size(), 2u);
    NavMesh unbuilt;
    EXPECT_FALSE(unbuilt.AddObstacle({{0, 1, 30}, {3, 2, 3}, 0}));
}

// Queued obstacles change nothing until they are applied, then go in in the order queued: a
// ticket applies every earlier one with it, and a later one waits for its own turn.
TEST(NavMesh, QueuedObstaclesGoInWhenAppliedAndInTheOrderQueued) {
    NavMesh mesh = NavMesh::Build(World(), Settings());
    ASSERT_TRUE(mesh.IsValid()) << mesh.Error();
    // Two separate routes, each with one queued box across its middle, so a bend in one tells
    // which obstacle has been applied.
    const NavVec3 westFrom{-40, 0, 30}, westTo{-10, 0, 30}, eastFrom{10, 0, -30}, eastTo{40, 0, -30};
    const std::uint64_t first = mesh.QueueObstacle({{-25, 1, 30}, {6, 2, 2}, 90});
    const std::uint64_t second = mesh.QueueObstacle({{25, 1, -30}, {6, 2, 2}, 90});
    // Zero is the answer for a refused box, so a real ticket must differ from it. Tickets grow in
    // queue order, which is what lets one ticket stand for all the earlier ones.
    ASSERT_NE(first, 0u);
    ASSERT_GT(second, first);
    EXPECT_EQ(mesh.FindPath(westFrom, westTo).corners.size(), 2u) << "queued, not yet in";
    EXPECT_EQ(mesh.FindPath(eastFrom, eastTo).corners.size(), 2u);

    EXPECT_TRUE(mesh.ApplyObstaclesThrough(first));
    EXPECT_GT(mesh.FindPath(westFrom, westTo).corners.size(), 2u) << "round the first";
    EXPECT_EQ(mesh.FindPath(eastFrom, eastTo).corners.size(), 2u) << "the second waits for its turn";
    EXPECT_FALSE(mesh.ApplyObstaclesThrough(first)) << "already in";

    // This box lies wholly within the house's footprint and bends neither route, so a change in
    // the eastern path can only come from the second obstacle.
    const std::uint64_t third = mesh.QueueObstacle({{0, 1, 0}, {3, 2, 3}, 0});
    EXPECT_TRUE(mesh.ApplyObstaclesThrough(third));
    EXPECT_GT(mesh.FindPath(eastFrom, eastTo).corners.size(), 2u) << "the second went in with the third";
    EXPECT_EQ(mesh.QueueObstacle({{0, 1, 0}, {-1, 2, 3}, 0}), 0u) << "a box that is not sound";
}

// A start or an end just off the mesh (inside the house's margin or the house itself) is taken
// to the mesh's nearest point within the reach; farther off, the query fails as before.
TEST(NavMesh, APathNearAStartOrEndOffTheMeshBeginsAtTheStartAndEndsBesideTheEnd) {
    const NavMesh& mesh = SharedMesh();
    // `inside` is 1 m behind the house's west wall at x = -10, about 4.5 m from the nearest mesh
    // and so within the reach of 8 used below.
    const NavVec3 inside{-9, 0, 0}, field{-40, 0, -40};
    ASSERT_EQ(mesh.FindPath(inside, field).status, NavPathStatus::StartOffMesh);
    const NavPath out = mesh.FindPathNear(inside, field, 8);
    ASSERT_TRUE(out.Ok()) << out.reason;
    // At least three corners: the start as given, the point where the path joins the mesh, and the
    // end.
    ASSERT_GE(out.corners.size(), 3u);
    EXPECT_FLOAT_EQ(out.corners[0].x, inside.x);
    EXPECT_FLOAT_EQ(out.corners[0].z, inside.z);
    EXPECT_NEAR(out.corners[1].x, -13.5f, 0.8f) << "first onto the mesh beside the house";
    EXPECT_LT(Flat(out.corners.back(), field), 0.01f);

    const NavPath in = mesh.FindPathNear(field, {9, 0, 0}, 8);
    ASSERT_TRUE(in.Ok()) << in.reason;
    // The path stops at the mesh point beside the house, not at the end asked for. A caller that
    // needs the exact end must compare the last corner with it.
    EXPECT_NEAR(in.corners.back().x, 13.5f, 0.8f);
    EXPECT_NEAR(in.corners.back().z, 0.0f, 0.8f);
    EXPECT_FLOAT_EQ(in.corners.front().x, field.x) << "a start on the mesh is not repeated";
    EXPECT_GT(Flat(in.corners[1], field), 0.5f);

    EXPECT_EQ(mesh.FindPathNear(field, {0, 0, 0}, 8).status, NavPathStatus::EndOffMesh) << "13.5 m is beyond the reach";
    // The island's centre is on the mesh, so there is nothing to snap; the reach doesn't turn an
    // end that is cut off into a nearer one.
    EXPECT_EQ(mesh.FindPathNear(field, {105, 0, 0}, 8).status, NavPathStatus::Unreachable) << "only off-mesh ends widen";
}

TEST(NavMesh, ADisconnectedIslandIsUnreachable) {
    const NavPath path = SharedMesh().FindPath({-40, 0, 0}, {105, 0, 0});
    EXPECT_EQ(path.status, NavPathStatus::Unreachable) << path.reason;
    EXPECT_TRUE(path.corners.empty());
    EXPECT_FALSE(path.reason.empty());
}

TEST(NavMesh, NonFiniteInputIsRefused) {
    // The origin is inside the house, so the other point of both queries is off the mesh too.
    // Getting InvalidInput shows that the finite check wins over the on-mesh checks.
    EXPECT_EQ(SharedMesh().FindPath({NAN, 0, 0}, {0, 0, 0}).status, NavPathStatus::InvalidInput);
    EXPECT_EQ(SharedMesh().FindPath({0, 0, 0}, {INFINITY, 0, 0}).status, NavPathStatus::InvalidInput);
}

TEST(NavMesh, NearestPointSnapsOntoTheMesh) {
    NavVec3 p;
    // The point is 1 m above open ground: x and z stay, and only the height is brought down to the
    // mesh.
    ASSERT_TRUE(SharedMesh().NearestPoint({20, 1, 20}, p));
    EXPECT_NEAR(p.x, 20, 0.01f);
    EXPECT_NEAR(p.y, 0, 0.5f);
    EXPECT_FALSE(SharedMesh().NearestPoint({0, 0, 0}, p));  // inside the house
}

TEST(NavMesh, AnUnbuiltOrBadMeshAnswersNoMesh) {
    NavMesh empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_EQ(empty.FindPath({0, 0, 0}, {1, 0, 1}).status, NavPathStatus::NoMesh);

    NavGeometry broken = World();
    // An index far beyond the 2857 vertices of the world. The two valid ones after it complete the
    // triangle, so the range is the only thing wrong with the list.
    broken.indices.push_back(1 << 30);
    broken.indices.push_back(0);
    broken.indices.push_back(1);
    const NavMesh bad = NavMesh::Build(broken, Settings());
    EXPECT_FALSE(bad.IsValid());
    EXPECT_NE(bad.Error().find("index"), std::string::npos) << bad.Error();
    // A failed build answers queries the same way as a mesh that was never built.
    EXPECT_EQ(bad.FindPath({0, 0, 0}, {1, 0, 1}).status, NavPathStatus::NoMesh);

    NavSettings wrong = Settings();
    wrong.cellSize = 0;
    EXPECT_FALSE(NavMesh::Build(World(), wrong).IsValid());
}

TEST(NavMesh, ThreadCountDoesNotChangeTheMesh) {
    NavSettings one = Settings();
    one.buildThreads = 1;
    NavSettings four = Settings();
    four.buildThreads = 4;
    // The thread count is left out of the key, so a cache written with one count serves another.
    // That holds only while the built meshes are identical, which the exact comparison of corners
    // below checks.
    EXPECT_EQ(NavMesh::Key(World(), one), NavMesh::Key(World(), four));
    const NavMesh a = NavMesh::Build(World(), one), b = NavMesh::Build(World(), four);
    const NavPath pa = a.FindPath({-40, 0, -30}, {40, 0, 30}), pb = b.FindPath({-40, 0, -30}, {40, 0, 30});
    ASSERT_TRUE(pa.Ok());
    ASSERT_EQ(pa.corners.size(), pb.corners.size());
    for (size_t i = 0; i < pa.corners.size(); ++i) {
        EXPECT_EQ(pa.corners[i].x, pb.corners[i].x);
        EXPECT_EQ(pa.corners[i].z, pb.corners[i].z);
    }
}

TEST(NavMesh, KeyFollowsGeometryAndSettings) {
    NavGeometry moved = World();
    moved.obstacles[0].center.x += 1;
    NavSettings slimmer = Settings();
    slimmer.agentRadius = 1.5f;
    const auto key = NavMesh::Key(World(), Settings());
    // The two worlds are separate objects with equal contents, so the key must depend on values
    // and not on addresses.
    EXPECT_EQ(key, NavMesh::Key(World(), Settings()));
    EXPECT_NE(key, NavMesh::Key(moved, Settings()));
    EXPECT_NE(key, NavMesh::Key(World(), slimmer));
}

TEST(NavAgent, ComputesAPathFromItsPositionAndMovesNothing) {
    NavAgent agent(&SharedMesh());
    agent.SetPosition({-40, 0, 10});
    NavPath path;
    ASSERT_TRUE(agent.CalculatePath({40, 0, 10}, path)) << path.reason;
    EXPECT_FLOAT_EQ(path.corners.front().x, -40);
    EXPECT_FLOAT_EQ(agent.Position().x, -40);  // the agent stays where its owner put it
    // This overload keeps the path in the agent, to be read through Corners(); the one above hands
    // it to the caller.
    ASSERT_TRUE(agent.CalculatePath({40, 0, -10}));
    EXPECT_EQ(agent.Corners().front().z, 10);
    EXPECT_FALSE(agent.CalculatePath({0, 0, 0}));  // inside the house
    // A failed query clears the corners of the earlier success, so an owner can't go on following
    // an outdated path.
    EXPECT_TRUE(agent.Corners().empty());
}

TEST(NavAgent, WithoutAMeshThePathFails) {
    NavAgent agent;
    NavPath path;
    EXPECT_FALSE(agent.CalculatePath({1, 0, 1}, path));
    EXPECT_EQ(path.status, NavPathStatus::NoMesh);
}

TEST(NavCache, SecondLoadReadsTheCache) {
    ScratchFolder folder;
    const NavCacheOptions cache{folder.path.string(), "field"};
    NavLoadReport first, second;
    const NavMesh built = NavMesh::Load(World(), Settings(), cache, &first);
    ASSERT_TRUE(built.IsValid()) << built.Error();
    EXPECT_FALSE(first.fromCache);
    EXPECT_TRUE(first.cacheWritten) << first.cacheNote;
    EXPECT_TRUE(fs::exists(first.cachePath));
    EXPECT_EQ(Files(folder.path).size(), 1u);  // no temporary left behind

    const NavMesh cached = NavMesh::Load(World(), Settings(), cache, &second);
    ASSERT_TRUE(cached.IsValid()) << cached.Error();
    EXPECT_TRUE(second.fromCache) << second.cacheNote;
    // The same input has to map to the same file name, or the second load would never find the
    // first one's file.
    EXPECT_EQ(second.cachePath, first.cachePath);
    EXPECT_EQ(second.polygons, first.polygons);
    EXPECT_EQ(second.tiles, first.tiles);

    // Equal counts don't prove equal meshes, so the built and the cached one also answer the same
    // query and must agree exactly.
    const NavPath a = built.FindPath({-40, 0, -30}, {40, 0, 30});
    const NavPath b = cached.FindPath({-40, 0, -30}, {40, 0, 30});
    ASSERT_TRUE(b.Ok());
    ASSERT_EQ(a.corners.size(), b.corners.size());
    for (size_t i = 0; i < a.corners.size(); ++i) EXPECT_EQ(a.corners[i].x, b.corners[i].x);
}

// Changes one byte in place and keeps the file's length, so a load meets damage and not
// truncation. `offset` must be below the file size, or the read fails and nothing is written.
void Corrupt(const std::string& path, size_t offset) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(offset));
    char c = 0;
    f.get(c);
    // Reading moved the shared file position on by one, and a stream needs a seek between a read
    // and a write.
    f.seekp(static_cast<std::streamoff>(offset));
    // XOR with a non-zero value changes the byte whatever it held; writing a fixed value could
    // match what was there.
    f.put(static_cast<char>(c ^ 0x5a));
}

TEST(NavCache, ACorruptedCacheFileIsRebuilt) {
    ScratchFolder folder;
    const NavCacheOptions cache{folder.path.string(), "field"};
    NavLoadReport report;
    NavMesh::Load(World(), Settings(), cache, &report);
    const std::string file = report.cachePath;
    const auto size = fs::file_size(file);
    // The first byte, one near the start, the middle and the last byte, so that no region of the
    // file goes unchecked.
    for (size_t offset : {size_t{0}, size_t{20}, size_t(size / 2), size_t(size - 1)}) {
        // Each round relies on the load of the round before having written a sound file again;
        // otherwise the damage would add up.
        Corrupt(file, offset);
        const NavMesh mesh = NavMesh::Load(World(), Settings(), cache, &report);
        ASSERT_TRUE(mesh.IsValid()) << mesh.Error();
        EXPECT_FALSE(report.fromCache) << "offset " << offset;
        EXPECT_NE(report.cacheNote.find("damaged"), std::string::npos) << report.cacheNote;
        EXPECT_TRUE(report.cacheWritten);
        EXPECT_TRUE(mesh.FindPath({-40, 0, -30}, {40, 0, 30}).Ok());
    }
    NavMesh::Load(World(), Settings(), cache, &report);
    EXPECT_TRUE(report.fromCache);  // the rewritten file is good again
}

TEST(NavCache, TruncatedEmptyAndStaleFilesAreRebuilt) {
    ScratchFolder folder;
    const NavCacheOptions cache{folder.path.string(), "field"};
    NavLoadReport report;
    NavMesh::Load(World(), Settings(), cache, &report);
    const std::string file = report.cachePath;

    fs::resize_file(file, fs::file_size(file) / 3);
    EXPECT_TRUE(NavMesh::Load(World(), Settings(), cache, &report).IsValid());
    EXPECT_FALSE(report.fromCache);

    // Opening with trunc and closing at once leaves a file of zero bytes, which is reported as
    // truncated like a file cut short.
    std::ofstream(file, std::ios::trunc).close();
    EXPECT_TRUE(NavMesh::Load(World(), Settings(), cache, &report).IsValid());
    EXPECT_FALSE(report.fromCache);
    EXPECT_NE(report.cacheNote.find("truncated"), std::string::npos) << report.cacheNote;

    // A well-formed file of other geometry under this geometry's name: stale, not trusted.
    NavGeometry other = World();
    other.obstacles[0].center.z += 5;
    // A separate folder gives the other world a cache file of its own, which is then copied over
    // this world's file.
    const NavCacheOptions otherCache{(folder.path / "other").string(), "field"};
    NavLoadReport otherReport;
    NavMesh::Load(other, Settings(), otherCache, &otherReport);
    fs::copy_file(otherReport.cachePath, file, fs::copy_options::overwrite_existing);
    // The copied file is undamaged, so only comparing what it was built from with the present
    // input can reject it.
    const NavMesh mesh = NavMesh::Load(World(), Settings(), cache, &report);
    EXPECT_FALSE(report.fromCache);
    EXPECT_NE(report.cacheNote.find("stale"), std::string::npos) << report.cacheNote;
    EXPECT_EQ(mesh.FindPath({-40, 0, 0}, {0, 0, 0}).status, NavPathStatus::EndOffMesh);  // our house, not theirs
}

TEST(NavCache, AnUnwritableCacheFolderStillBuilds) {
    ScratchFolder folder;
    const fs::path blocker = folder.path / "file";
    // A regular file stands where the cache folder's parent should be, so the folder can't be
    // created. Unlike removed write permission, this also holds when the tests run as root.
    std::ofstream(blocker).put('x');
    NavLoadReport report;
    const NavMesh mesh = NavMesh::Load(World(), Settings(), {(blocker / "sub").string(), "field"}, &report);
    EXPECT_TRUE(mesh.IsValid());
    // A cache that can't be written costs only the next load's time: the mesh is still valid, and
    // the failure shows only in the report.
    EXPECT_FALSE(report.cacheWritten);
    EXPECT_FALSE(report.cacheNote.empty());
}

} // namespace
} // namespace af
