/*
 * Reads, checks and writes battle maps, and answers geometry questions about them. Loading runs in
 * two stages: ParseMapData turns JSON into a MapData and throws at the first missing or mistyped
 * key, then ValidateMapData collects the broken value rules so that several can be reported
 * together. MapDataToJson writes the same keys back with rounded numbers. MapTerrain::Height is
 * the one source of ground height: slopes, the check of point heights and the navigation geometry
 * all go through it, so a change there affects them all.
 */
#include "game/scenes/MapData.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace af {
namespace {

using json = nlohmann::ordered_json;  // keeps the written key order

constexpr float Pi = 3.14159265358979f;

// Reads one JSON value with the key path it came from, so errors name file and key.
class Field {
public:
    // Keeps references to the value and the file name, so both the parsed document and the name
    // must outlive the Field; only the path is copied.
    Field(const json& value, std::string path, const std::string& file) : value(value), path(std::move(path)), file(file) {}

    // Throws in all cases. Being noreturn, it lets the readers below go straight on to the
    // conversion after their type test.
    [[noreturn]] void Fail(const std::string& expected) const {
        std::string found = value.dump();
        // Caps the quoted value at 40 characters, 37 plus the dots, so a wrong array of heights
        // does not flood the message.
        if (found.size() > 40) found = found.substr(0, 37) + "...";
        throw MapDataError(file + ": key '" + path + "': expected " + expected + ", found " + found);
    }
    // True for a key that is present with the value null, so an optional key written as null fails
    // in its reader instead of taking the default.
    bool Has(const char* key) const { return value.is_object() && value.contains(key); }
    // For required keys. Optional ones are tested with Has first, since a missing key throws here.
    Field operator[](const char* key) const {
        if (!value.is_object()) Fail("an object");
        if (!value.contains(key)) throw MapDataError(file + ": key '" + Join(key) + "': missing");
        return Field(value.at(key), Join(key), file);
    }
    // Adds the index to the path, which is how a message comes to name terrain.hills[2].radius.
    // The callers test the array's size first.
    Field At(size_t i) const { return Field(value.at(i), path + "[" + std::to_string(i) + "]", file); }
    size_t Size() const {
        if (!value.is_array()) Fail("an array");
        return value.size();
    }
    float Float() const {
        // Integers pass as well, so a map may write 5 instead of 5.0.
        if (!value.is_number()) Fail("a number");
        const double d = value.get<double>();
        // The bound also keeps the narrowing to float below in range.
        if (!std::isfinite(d) || std::fabs(d) > 1e7) Fail("a finite number");
        return static_cast<float>(d);
    }
    int Int() const {
        // A number written as 2.0 is refused, because JSON parsing stores it as a floating-point
        // value.
        if (!value.is_number_integer()) Fail("an integer");
        return value.get<int>();
    }
    bool Bool() const {
        if (!value.is_boolean()) Fail("true or false");
        return value.get<bool>();
    }
    std::string Text() const {
        if (!value.is_string()) Fail("a string");
        return value.get<std::string>();
    }
    MapVec3 Vec3() const {
        // The size is tested before At is used, so a short array is reported as a whole with the
        // expected shape.
        if (!value.is_array() || value.size() != 3) Fail("an array of 3 numbers [x, y, z]");
        return {At(0).Float(), At(1).Float(), At(2).Float()};
    }
    void Vec2(float& a, float& b) const {
        if (!value.is_array() || value.size() != 2) Fail("an array of 2 numbers");
        a = At(0).Float();
        b = At(1).Float();
    }

private:
    // The root has an empty path, so top-level keys appear without a leading dot.
    std::string Join(const char* key) const { return path.empty() ? key : path + "." + key; }
    const json& value;
    std::string path;
    const std::string& file;
};

// Keeps the file's order and gives each element its own indexed path. A value that is not an array
// fails in Size before anything is read.
template <class T, class F> std::vector<T> ReadList(const Field& list, F&& read) {
    std::vector<T> out;
    const size_t n = list.Size();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(read(list.At(i)));
    return out;
}

// Without a yaw the default of MapSpawnPoint stays.
MapSpawnPoint ReadSpawn(const Field& f) {
    MapSpawnPoint p;
    p.position = f["position"].Vec3();
    if (f.Has("yaw")) p.yaw = f["yaw"].Float();
    return p;
}

MapTerrain ReadTerrain(const Field& f) {
    MapTerrain t;
    f["size"].Vec2(t.sizeX, t.sizeZ);
    if (f.Has("baseHeight")) t.baseHeight = f["baseHeight"].Float();
    if (f.Has("meshSpacing")) t.meshSpacing = f["meshSpacing"].Float();
    // The grid is optional, but once present it needs all three of its keys. Whether the number of
    // heights matches columns times rows is left to ValidateMapData.
    if (f.Has("grid")) {
        const Field g = f["grid"];
        t.grid.columns = g["columns"].Int();
        t.grid.rows = g["rows"].Int();
        t.grid.heights = ReadList<float>(g["heights"], [](const Field& h) { return h.Float(); });
    }
    if (f.Has("hills")) {
        t.hills = ReadList<MapHill>(f["hills"], [](const Field& h) {
            return MapHill{h["x"].Float(), h["z"].Float(), h["radius"].Float(), h["height"].Float()};
        });
    }
    return t;
}

MapProp ReadProp(const Field& f) {
    MapProp p;
    const Field kind = f["kind"];
    // Fails through the kind's own Field, so the message names that key and quotes the unknown
    // word. The list in the text is written by hand and must follow ParseMapPropKind.
    if (!ParseMapPropKind(kind.Text(), p.kind)) kind.Fail("one of tree, house, rock, wood, fence, wall, rubble");
    p.position = f["position"].Vec3();
    if (f.Has("yaw")) p.yaw = f["yaw"].Float();
    p.size = f["size"].Vec3();
    if (f.Has("breakable")) p.breakable = f["breakable"].Bool();
    return p;
}

MapArea ReadArea(const Field& f) {
    MapArea a;
    a.areaType = f["areaType"].Int();
    f["center"].Vec2(a.centerX, a.centerZ);
    f["extent"].Vec2(a.extentX, a.extentZ);
    a.waypoints = ReadList<MapVec3>(f["waypoints"], [](const Field& w) { return w.Vec3(); });
    // All four spawn lists must be present, even if empty; the minimum counts depend on the limits
    // and are tested during validation.
    a.spawnPoints1 = ReadList<MapSpawnPoint>(f["spawnPoints1"], ReadSpawn);
    a.spawnPoints2 = ReadList<MapSpawnPoint>(f["spawnPoints2"], ReadSpawn);
    a.spawnPoints3 = ReadList<MapSpawnPoint>(f["spawnPoints3"], ReadSpawn);
    a.spawnPointsAdditional = ReadList<MapSpawnPoint>(f["spawnPointsAdditional"], ReadSpawn);
    return a;
}

// Numbers are written with two decimals: enough for metres and degrees, and short files.
double Round(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }
// Writes x, y, z in the order Vec3 reads them.
json Vec(MapVec3 v) { return json::array({Round(v.x), Round(v.y), Round(v.z)}); }
json Spawns(const std::vector<MapSpawnPoint>& list) {
    json out = json::array();
    for (const MapSpawnPoint& p : list) out.push_back({{"position", Vec(p.position)}, {"yaw", Round(p.yaw)}});
    return out;
}

// Used for messages only, with the stream's default of six significant digits; written maps go
// through Round instead.
std::string Num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Bilinear height from the grid, stretched over the whole terrain whatever its number of columns
// and rows. Points outside take the height at the nearest edge.
float GridHeight(const MapTerrain& t, float x, float z) {
    const MapHeightGrid& g = t.grid;
    // A missing or inconsistent grid counts as flat. ValidateMapData relies on this: it still asks
    // for heights after reporting a bad grid, and the lookups below must not leave the array.
    if (g.columns < 2 || g.rows < 2 || g.heights.size() != static_cast<size_t>(g.columns) * g.rows) return 0.0f;
    // Position in cells. With 3 columns on a 100 m side, a point 75 m from MinX gives 0.75 * 2 =
    // 1.5, halfway between columns 1 and 2.
    const float u = std::clamp((x - t.MinX()) / t.sizeX, 0.0f, 1.0f) * (g.columns - 1);
    const float v = std::clamp((z - t.MinZ()) / t.sizeZ, 0.0f, 1.0f) * (g.rows - 1);
    // On the far edge u equals columns - 1; stepping back one cell keeps c + 1 inside the grid,
    // and fu becomes 1, which still yields the last column.
    const int c = std::min(static_cast<int>(u), g.columns - 2);
    const int r = std::min(static_cast<int>(v), g.rows - 2);
    const float fu = u - c;
    const float fv = v - r;
    // Heights are stored row by row: x runs along a row, z from row to row.
    auto at = [&](int cc, int rr) { return g.heights[static_cast<size_t>(rr) * g.columns + cc]; };
    // Blends along x on the two rows around the point, then along z between the two results.
    const float low = at(c, r) + (at(c + 1, r) - at(c, r)) * fu;
    const float high = at(c, r + 1) + (at(c + 1, r + 1) - at(c, r + 1)) * fu;
    return low + (high - low) * fv;
}

} // namespace

// These words are the file format: MapDataToJson writes them and ParseMapPropKind compares against
// them, so renaming one makes existing maps unreadable.
const char* ToString(MapPropKind kind) {
    switch (kind) {
    case MapPropKind::Tree: return "tree";
    case MapPropKind::House: return "house";
    case MapPropKind::Rock: return "rock";
    case MapPropKind::Wood: return "wood";
    case MapPropKind::Fence: return "fence";
    case MapPropKind::Wall: return "wall";
    case MapPropKind::Rubble: return "rubble";
    }
    // Reached only by a value outside the enum's names.
    return "rock";
}

// Looks the word up through ToString, so spelling lives in one place, but a new kind must also
// join this list. The match is case-sensitive, and kind stays untouched when nothing matches.
bool ParseMapPropKind(std::string_view text, MapPropKind& kind) {
    for (MapPropKind k : {MapPropKind::Tree, MapPropKind::House, MapPropKind::Rock, MapPropKind::Wood,
                          MapPropKind::Fence, MapPropKind::Wall, MapPropKind::Rubble}) {
        if (text == ToString(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

// Distance on the ground plane from a point to the prop's turned footprint, 0 inside it; height
// plays no part.
float MapProp::Distance(float x, float z) const {
    // Into the prop's frame (the inverse of NavBox's rotation), then distance to the rectangle.
    const float radians = yaw * Pi / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float dx = x - position.x, dz = z - position.z;
    const float lx = dx * c - dz * s;
    const float lz = dx * s + dz * c;
    // How far the point lies beyond the half size on each axis. For a 4 x 2 m prop with yaw 0 and
    // a point 5 m away on both axes, ox = 3 and oz = 4, so the distance is 5.
    const float ox = std::max(0.0f, std::fabs(lx) - size.x * 0.5f);
    const float oz = std::max(0.0f, std::fabs(lz) - size.z * 0.5f);
    return std::sqrt(ox * ox + oz * oz);
}

// Id 0 means the additional list, while 1 to 3 match the numbered ones. Other ids give null, so
// callers must test the result. The pointer refers into this area and lives no longer than it.
const std::vector<MapSpawnPoint>* MapArea::SpawnList(int id) const {
    switch (id) {
    case 0: return &spawnPointsAdditional;
    case 1: return &spawnPoints1;
    case 2: return &spawnPoints2;
    case 3: return &spawnPoints3;
    default: return nullptr;
    }
}

// The extents are half sizes, and points on the border count as inside.
bool MapArea::Contains(float x, float z) const {
    return std::fabs(x - centerX) <= extentX && std::fabs(z - centerZ) <= extentZ;
}

// Sums the base height, the grid and each hill that covers the point, so overlapping hills add up.
float MapTerrain::Height(float x, float z) const {
    float h = baseHeight + GridHeight(*this, x, z);
    // GridHeight clamps for itself; this does the same for the hills, so a point off the map gets
    // the full height of the nearest edge point.
    x = std::clamp(x, MinX(), MaxX());
    z = std::clamp(z, MinZ(), MaxZ());
    for (const MapHill& hill : hills) {
        const float d = std::hypot(x - hill.x, z - hill.z);
        // A cosine bell: full height at the centre, half at half the radius, and level where it
        // meets the ground. With radius 20 and height 6, a point 10 m out gains 3 m. The test also
        // keeps a zero radius from reaching the division.
        if (d < hill.radius) h += hill.height * 0.5f * (1.0f + std::cos(Pi * d / hill.radius));
    }
    return h;
}

// Steepest slope at the point, from height differences over 1 m along x and z. A rise of 0.5 m per
// metre along x alone gives atan(0.5), about 26.6 degrees. Bumps narrower than that metre are
// smoothed out.
float MapTerrain::SlopeDegrees(float x, float z) const {
    const float e = 0.5f;
    const float gx = (Height(x + e, z) - Height(x - e, z)) / (2 * e);
    const float gz = (Height(x, z + e) - Height(x, z - e)) / (2 * e);
    return std::atan(std::sqrt(gx * gx + gz * gz)) * 180.0f / Pi;
}

// The first match in file order wins; null when the map has no area of this type.
const MapArea* MapData::FindArea(int areaType) const {
    for (const MapArea& a : areas)
        if (a.areaType == areaType) return &a;
    return nullptr;
}

const std::vector<std::string>& MapKeys() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> keys{"Steppe", "Village", "Forest", "Ruins"};
    return keys;
}

// Checks structure and types only; ranges and counts are left to ValidateMapData. The file name
// serves the messages alone, nothing is opened here.
MapData ParseMapData(const std::string& text, const std::string& fileName) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        throw MapDataError(fileName + ": not valid JSON: " + e.what());
    }
    try {
        const Field root(doc, "", fileName);
        MapData map;
        map.format = root["format"].Int();
        // Tested before the other keys are read, so a file in another format is reported as such
        // and not as a list of missing keys.
        if (map.format != 1) root["format"].Fail("format 1");
        map.mapKey = root["mapKey"].Text();
        if (root.Has("description")) map.description = root["description"].Text();
        if (root.Has("seed")) map.seed = static_cast<std::uint32_t>(root["seed"].Int());
        map.terrain = ReadTerrain(root["terrain"]);
        map.props = ReadList<MapProp>(root["props"], ReadProp);
        map.areas = ReadList<MapArea>(root["areas"], ReadArea);
        return map;
    } catch (const json::exception& e) {
        // Out-of-range integers and the like: still name the file.
        throw MapDataError(fileName + ": " + e.what());
    }
}

// Collects problems instead of throwing, so it also suits maps built in code. An empty result
// means the map passed.
std::vector<std::string> ValidateMapData(const MapData& map, const MapLimits& limits) {
    std::vector<std::string> errors;
    auto fail = [&](const std::string& key, const std::string& what) { errors.push_back("key '" + key + "': " + what); };
    const MapTerrain& t = map.terrain;
    if (map.mapKey.empty()) fail("mapKey", "expected a map name, found an empty string");
    // Written as a negated range so that NaN, for which each comparison is false, is rejected too.
    // GridHeight divides by these sizes, so they must not be zero.
    if (!(t.sizeX >= 100 && t.sizeX <= 2000 && t.sizeZ >= 100 && t.sizeZ <= 2000))
        fail("terrain.size", "expected 100..2000 m on each side, found " + Num(t.sizeX) + " x " + Num(t.sizeZ));
    // BuildStaticGeometry divides by the spacing, and its lower bound limits the vertex count:
    // 2000 m at 0.5 m already makes 4001 x 4001 vertices.
    if (!(t.meshSpacing >= 0.5f && t.meshSpacing <= 10.0f))
        fail("terrain.meshSpacing", "expected 0.5..10 m, found " + Num(t.meshSpacing));
    const MapHeightGrid& g = t.grid;
    // No grid at all is valid. A half-filled one, such as heights without columns, falls through
    // to the checks below.
    const bool noGrid = g.columns == 0 && g.rows == 0 && g.heights.empty();
    if (!noGrid && (g.columns < 2 || g.rows < 2 || g.columns > 2049 || g.rows > 2049))
        fail("terrain.grid", "expected 2..2049 columns and rows (or none), found " + std::to_string(g.columns) + " x " +
                                 std::to_string(g.rows));
    else if (!noGrid && g.heights.size() != static_cast<size_t>(g.columns) * g.rows)
        fail("terrain.grid.heights", "expected columns x rows = " + std::to_string(g.columns * g.rows) +
                                         " heights, found " + std::to_string(g.heights.size()));
    for (size_t i = 0; i < t.hills.size(); ++i)
        if (!(t.hills[i].radius > 0)) fail("terrain.hills[" + std::to_string(i) + "].radius", "expected a positive radius");

    // Both borders count as on the map.
    auto onMap = [&](float x, float z) { return x >= t.MinX() && x <= t.MaxX() && z >= t.MinZ() && z <= t.MaxZ(); };
    for (size_t i = 0; i < map.props.size(); ++i) {
        const MapProp& p = map.props[i];
        const std::string key = "props[" + std::to_string(i) + "]";
        if (!(p.size.x > 0 && p.size.y > 0 && p.size.z > 0 && p.size.x <= 200 && p.size.z <= 200 && p.size.y <= 100))
            fail(key + ".size", "expected positive sizes (at most 200 m wide, 100 m high)");
        if (!onMap(p.position.x, p.position.z)) fail(key + ".position", "expected a position on the terrain");
    }

    // Indexed by area type, so the range test on areaType must come before an entry is set.
    bool typeSeen[3] = {false, false, false};
    for (size_t i = 0; i < map.areas.size(); ++i) {
        const MapArea& a = map.areas[i];
        const std::string key = "areas[" + std::to_string(i) + "]";
        if (a.areaType < 0 || a.areaType > 2)
            fail(key + ".areaType", "expected an Area::AreaType 0, 1 or 2, found " + std::to_string(a.areaType));
        else
            typeSeen[a.areaType] = true;
        if (!(a.extentX > 0 && a.extentZ > 0)) fail(key + ".extent", "expected positive half sizes");
        // The area is aligned with the axes, so two opposite corners on the terrain prove that all
        // of it is.
        if (!onMap(a.centerX - a.extentX, a.centerZ - a.extentZ) || !onMap(a.centerX + a.extentX, a.centerZ + a.extentZ))
            fail(key + ".extent", "expected the area to lie on the terrain");
        auto checkPoint = [&](const std::string& pointKey, MapVec3 p) {
            if (!a.Contains(p.x, p.z)) {
                fail(pointKey, "expected a point inside the area, found (" + Num(p.x) + ", " + Num(p.z) + ")");
                // One message per point is enough: a point outside the area does not get its
                // height checked as well.
                return;
            }
            // Compares with the same Height that shapes the navigation geometry. A tolerance is
            // needed because written positions are rounded to two decimals.
            const float ground = t.Height(p.x, p.z);
            if (std::fabs(p.y - ground) > limits.heightTolerance)
                fail(pointKey, "expected y on the ground (" + Num(ground) + "), found " + Num(p.y));
        };
        auto checkList = [&](const char* name, const std::vector<MapSpawnPoint>& list, size_t minimum) {
            if (list.size() < minimum)
                fail(key + "." + name, "expected at least " + std::to_string(minimum) + " points, found " +
                                           std::to_string(list.size()));
            for (size_t k = 0; k < list.size(); ++k)
                checkPoint(key + "." + name + "[" + std::to_string(k) + "]", list[k].position);
        };
        // At least one waypoint is demanded even when the limits ask for none.
        if (a.waypoints.size() < std::max<size_t>(1, limits.minWaypoints))
            fail(key + ".waypoints", "expected at least " + std::to_string(std::max<size_t>(1, limits.minWaypoints)) +
                                         " waypoints, found " + std::to_string(a.waypoints.size()));
        for (size_t k = 0; k < a.waypoints.size(); ++k)
            checkPoint(key + ".waypoints[" + std::to_string(k) + "]", a.waypoints[k]);
        checkList("spawnPoints1", a.spawnPoints1, limits.minSpawnPoints12);
        checkList("spawnPoints2", a.spawnPoints2, limits.minSpawnPoints12);
        checkList("spawnPoints3", a.spawnPoints3, limits.minSpawnPoints3);
        checkList("spawnPointsAdditional", a.spawnPointsAdditional, limits.minSpawnPointsAdditional);
    }
    // Optional, so that a partial map, for example one with a single area, can be validated too.
    if (limits.requireEveryAreaType)
        for (int type = 0; type < 3; ++type)
            if (!typeSeen[type]) fail("areas", "expected an area of Area::AreaType " + std::to_string(type) + ", found none");
    return errors;
}

// The file name comes from the map key, and the same key is passed on so that the file's own
// mapKey must agree with it.
MapData LoadMapData(const std::string& assetsDir, const std::string& mapKey, const MapLimits& limits) {
    return LoadMapDataFile(assetsDir + "/maps/" + mapKey + ".json", mapKey, limits);
}

// Returns only a map that passed validation under the given limits. Failures to open, parse or
// validate are thrown as a MapDataError.
MapData LoadMapDataFile(const std::string& path, const std::string& mapKey, const MapLimits& limits) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MapDataError(path + ": cannot be opened");
    std::stringstream text;
    text << in.rdbuf();
    MapData map = ParseMapData(text.str(), path);
    std::vector<std::string> errors = ValidateMapData(map, limits);
    // Placed in front of the other errors, so a file under the wrong name is noticed first and is
    // never cut off by the limit below.
    if (map.mapKey != mapKey)
        errors.insert(errors.begin(), "key 'mapKey': expected \"" + mapKey + "\", found \"" + map.mapKey + "\"");
    if (!errors.empty()) {
        std::string message = path + ": " + errors.front();
        // Shows at most eight errors, each with the path, and counts the rest: 11 errors give
        // eight lines and "(3 more)".
        const size_t shown = std::min<size_t>(errors.size(), 8);
        for (size_t i = 1; i < shown; ++i) message += "\n" + path + ": " + errors[i];
        if (errors.size() > shown) message += "\n(" + std::to_string(errors.size() - shown) + " more)";
        throw MapDataError(message);
    }
    return map;
}

// Builds JSON values first, so that numbers and strings are formatted and escaped by the library,
// then lays out the text by hand. Values are rounded, so reading the text back gives a map equal
// to about a centimetre, not bit for bit.
std::string MapDataToJson(const MapData& map) {
    const MapTerrain& t = map.terrain;
    json terrain = {{"size", {Round(t.sizeX), Round(t.sizeZ)}},
                    {"baseHeight", Round(t.baseHeight)},
                    {"meshSpacing", Round(t.meshSpacing)}};
    // Leaves the key out for a map without a grid, which ReadTerrain accepts.
    if (t.grid.columns > 0) {
        json heights = json::array();
        for (float h : t.grid.heights) heights.push_back(Round(h));
        terrain["grid"] = {{"columns", t.grid.columns}, {"rows", t.grid.rows}, {"heights", heights}};
    }
    json hills = json::array();
    for (const MapHill& h : t.hills)
        hills.push_back({{"x", Round(h.x)}, {"z", Round(h.z)}, {"radius", Round(h.radius)}, {"height", Round(h.height)}});
    terrain["hills"] = hills;
    json props = json::array();
    for (const MapProp& p : map.props)
        props.push_back({{"kind", ToString(p.kind)}, {"position", Vec(p.position)}, {"yaw", Round(p.yaw)},
                         {"size", Vec(p.size)}, {"breakable", p.breakable}});
    json areas = json::array();
    for (const MapArea& a : map.areas) {
        json waypoints = json::array();
        for (MapVec3 w : a.waypoints) waypoints.push_back(Vec(w));
        areas.push_back({{"areaType", a.areaType},
                         {"center", {Round(a.centerX), Round(a.centerZ)}},
                         {"extent", {Round(a.extentX), Round(a.extentZ)}},
                         {"waypoints", waypoints},
                         {"spawnPoints1", Spawns(a.spawnPoints1)},
                         {"spawnPoints2", Spawns(a.spawnPoints2)},
                         {"spawnPoints3", Spawns(a.spawnPoints3)},
                         {"spawnPointsAdditional", Spawns(a.spawnPointsAdditional)}});
    }
    // Key order as in docs/maps.md; one prop, waypoint or spawn point per line, so a diff of a
    // regenerated map reads well and the files stay small.
    auto list = [](const json& items, const std::string& indent) {
        if (items.empty()) return std::string("[]");
        std::string out = "[\n";
        // Each item is dumped compactly on its own line; the last one gets no comma, as JSON
        // requires.
        for (size_t i = 0; i < items.size(); ++i)
            out += indent + " " + items[i].dump() + (i + 1 < items.size() ? ",\n" : "\n");
        return out + indent + "]";
    };
    std::string out = "{\n";
    // A key added here needs a matching read in ParseMapData, since the two sides share no table
    // of keys.
    out += " \"format\": " + json(map.format).dump() + ",\n";
    out += " \"mapKey\": " + json(map.mapKey).dump() + ",\n";
    out += " \"description\": " + json(map.description).dump() + ",\n";
    out += " \"seed\": " + json(map.seed).dump() + ",\n";
    out += " \"terrain\": {\n";
    out += "  \"size\": " + terrain["size"].dump() + ",\n";
    out += "  \"baseHeight\": " + terrain["baseHeight"].dump() + ",\n";
    out += "  \"meshSpacing\": " + terrain["meshSpacing"].dump() + ",\n";
    if (terrain.contains("grid")) {
        // One grid row per line, in one flat array.
        const json& grid = terrain["grid"];
        std::string heights = "[\n";
        for (int r = 0; r < t.grid.rows; ++r) {
            heights += "   ";
            for (int c = 0; c < t.grid.columns; ++c) {
                // Same row-by-row index as in GridHeight. The heights must number columns times
                // rows, because each k is looked up directly.
                const size_t k = static_cast<size_t>(r) * t.grid.columns + c;
                // The comma depends on the position in the whole array, not in the row, so a row's
                // last value still gets one unless it ends the grid.
                heights += grid["heights"][k].dump() + (k + 1 < grid["heights"].size() ? "," : "");
                if (c + 1 < t.grid.columns) heights += " ";
            }
            heights += "\n";
        }
        heights += "  ]";
        out += "  \"grid\": {\"columns\": " + grid["columns"].dump() + ", \"rows\": " + grid["rows"].dump() +
               ", \"heights\": " + heights + "},\n";
    }
    out += "  \"hills\": " + list(terrain["hills"], "  ") + "\n },\n";
    out += " \"props\": " + list(props, " ") + ",\n";
    out += " \"areas\": [\n";
    for (size_t a = 0; a < areas.size(); ++a) {
        const json& area = areas[a];
        out += "  {\n";
        out += "   \"areaType\": " + area["areaType"].dump() + ",\n";
        out += "   \"center\": " + area["center"].dump() + ",\n";
        out += "   \"extent\": " + area["extent"].dump() + ",\n";
        const char* lists[] = {"waypoints", "spawnPoints1", "spawnPoints2", "spawnPoints3", "spawnPointsAdditional"};
        // The bound must match the number of names above, and the last list closes without a
        // comma.
        for (size_t k = 0; k < 5; ++k)
            out += std::string("   \"") + lists[k] + "\": " + list(area[lists[k]], "   ") + (k < 4 ? ",\n" : "\n");
        out += a + 1 < areas.size() ? "  },\n" : "  }\n";
    }
    out += " ]\n}\n";
    return out;
}

// Input for the navigation mesh: the terrain as triangles, and the props that stop a tank as
// boxes. Expects a validated map, since the mesh spacing is a divisor.
NavGeometry BuildStaticGeometry(const MapData& map) {
    const MapTerrain& t = map.terrain;
    NavGeometry g;
    // Rounds the cells up and adds one for the closing vertex. A side of 100 m at 3 m spacing
    // gives 34 cells and 35 columns.
    const int columns = std::max(1, static_cast<int>(std::ceil(t.sizeX / t.meshSpacing))) + 1;
    const int rows = std::max(1, static_cast<int>(std::ceil(t.sizeZ / t.meshSpacing))) + 1;
    g.vertices.reserve(static_cast<size_t>(columns) * rows * 3);
    for (int r = 0; r < rows; ++r) {
        const float z = std::min(t.MaxZ(), t.MinZ() + r * t.meshSpacing);
        for (int c = 0; c < columns; ++c) {
            // Clamping puts the last column exactly on the edge: in the example above, 34 * 3 =
            // 102 m is pulled back to 100, so the last cell is just narrower.
            const float x = std::min(t.MaxX(), t.MinX() + c * t.meshSpacing);
            g.vertices.insert(g.vertices.end(), {x, t.Height(x, z), z});
        }
    }
    g.indices.reserve(static_cast<size_t>(columns - 1) * (rows - 1) * 6);
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < columns; ++c) {
            // Corner numbers of one cell: the first digit steps along x, the second along z. They
            // count vertices, not the floats in the array.
            const int v00 = r * columns + c, v10 = v00 + 1, v01 = v00 + columns, v11 = v01 + 1;
            // Wound so the normals point up (+y), as Recast expects of walkable ground.
            g.indices.insert(g.indices.end(), {v00, v01, v10, v10, v01, v11});
        }
    }
    for (const MapProp& p : map.props) {
        // Breakable props leave no obstacle, so paths may lead straight through them.
        if (p.breakable) continue;
        // The column reaches below the lowest ground under the footprint and the prop's height
        // above the highest, so it cuts the ground out whatever the slope.
        const float radians = p.yaw * Pi / 180.0f;
        const float c = std::cos(radians), s = std::sin(radians);
        float low = t.Height(p.position.x, p.position.z), high = low;
        for (float lx : {-0.5f, 0.5f})
            for (float lz : {-0.5f, 0.5f}) {
                // Turns a footprint corner into map coordinates, the reverse of the rotation in
                // MapProp::Distance. The signs of the sine terms in both places must change
                // together.
                const float x = p.position.x + lx * p.size.x * c + lz * p.size.z * s;
                const float z = p.position.z - lx * p.size.x * s + lz * p.size.z * c;
                low = std::min(low, t.Height(x, z));
                high = std::max(high, t.Height(x, z));
            }
        // With ground from 10 to 12 and a prop 5 m high, the box runs from 9 to 17, so its centre
        // is at 13 and its half height is 4.
        const float bottom = low - 1.0f, top = high + p.size.y;
        NavBox box;
        box.center = {p.position.x, (bottom + top) * 0.5f, p.position.z};
        box.halfExtents = {p.size.x * 0.5f, (top - bottom) * 0.5f, p.size.z * 0.5f};
        // Passed on in degrees, as the map stores it; the radians above serve the corner heights
        // only.
        box.yaw = p.yaw;
        g.obstacles.push_back(box);
    }
    return g;
}

} // namespace af
