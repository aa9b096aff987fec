#include "game/tutorial/TrainingGround.h"

#include <cmath>

namespace TrainingGround {
namespace {

constexpr float Size = 260;
// Props keep out of the field where the lessons are played.
constexpr float FieldMinX = -30, FieldMaxX = 88, FieldMinZ = -66, FieldMaxZ = 72;

bool InField(float x, float z) { return x > FieldMinX && x < FieldMaxX && z > FieldMinZ && z < FieldMaxZ; }

// A point given right (x) and ahead (z) of `origin` facing `yaw` degrees.
af::Vec3 Around(const af::Vec3& origin, float yaw, float x, float z) {
    const float a = yaw * af::DegToRad;
    return {origin.x + x * std::cos(a) + z * std::sin(a), origin.y, origin.z - x * std::sin(a) + z * std::cos(a)};
}

void Add(af::MapData& map, af::MapPropKind kind, float x, float z, af::MapVec3 size, float yaw = 0) {
    af::MapProp p;
    p.kind = kind;
    p.position = {x, map.terrain.Height(x, z), z};
    p.size = size;
    p.yaw = yaw;
    map.props.push_back(p);
}

void Tree(af::MapData& map, float x, float z, float height) { Add(map, af::MapPropKind::Tree, x, z, {0.5f, height, 0.5f}); }

// Two loose rings of trees on the hills round the field, and a few copses nearer in.
void Woods(af::MapData& map) {
    constexpr int perRing = 48;
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < perRing; ++i) {
            const float a = (static_cast<float>(i) + 0.5f * static_cast<float>(ring)) * 2 * af::Pi / perRing;
            const float r = 92 + 13 * static_cast<float>(ring) + 9 * std::sin(3 * a) + 5 * std::cos(7 * a);
            const float x = 12 + r * std::sin(a), z = 4 + r * std::cos(a);
            if (std::fabs(x) > Size / 2 - 8 || std::fabs(z) > Size / 2 - 8 || InField(x, z)) continue;
            Tree(map, x, z, 6.5f + 2.5f * (0.5f + 0.5f * std::sin(5 * a + static_cast<float>(ring))));
        }
    const struct { float x, z, h; } copses[] = {
        {-40, 24, 8},  {-44, 31, 7},   {-36, 35, 9},   {-47, 19, 6.5f}, {-20, 80, 8},  {-28, 84, 7},
        {-14, 88, 9},  {84, -48, 7.5f}, {90, -40, 8.5f}, {82, -36, 6.5f}, {48, 86, 8}, {56, 82, 7},
        {-52, -20, 8}, {-58, -12, 7},  {-48, -8, 9},
    };
    for (const auto& c : copses) Tree(map, c.x, c.z, c.h);
}

} // namespace

af::MapData Map() {
    af::MapData map;
    map.mapKey = "tutor";
    map.description = "Training ground: a flat field ringed by wooded hills";
    af::MapTerrain& t = map.terrain;
    t.sizeX = Size;
    t.sizeZ = Size;
    t.meshSpacing = 2;
    t.hills = {
        // The earth bank behind the fence.
        {92, 10, 24, 6},
        // The ring of hills.
        {-105, -95, 60, 12}, {5, -128, 50, 9}, {105, -105, 55, 13}, {132, 40, 50, 10},
        {110, 122, 60, 14},  {10, 132, 50, 11}, {-110, 115, 60, 12}, {-132, 0, 55, 10},
        // Old shell holes of the range, off the lanes.
        {40, 38, 3.5f, -0.7f}, {-16, 20, 3, -0.5f}, {40, -24, 3, -0.6f}, {20, 56, 3, -0.6f},
    };

    Woods(map);

    // The lane from the start, between two low stone walls; the destination lies beyond the
    // end of the right-hand one.
    Add(map, af::MapPropKind::Wall, 9, -28, {0.8f, 1.2f, 30});
    Add(map, af::MapPropKind::Wall, -9, -28, {0.8f, 1.2f, 30});
    // The field's old boundary behind the start.
    Add(map, af::MapPropKind::Wall, 0, -74, {0.8f, 1.2f, 90}, 90);
    // The enemy's pit: sandbagged on both sides and behind, open towards the destination.
    const struct { float x, z, length, turn; } pit[] = {{-6.5f, -1, 7, 0}, {6.5f, -1, 7, 0}, {0, -6.5f, 14, 90}};
    for (const auto& w : pit) {
        const af::Vec3 at = Around(BotSpawn, BotYaw, w.x, w.z);
        Add(map, af::MapPropKind::Wall, at.x, at.z, {0.9f, 1.0f, w.length}, BotYaw + w.turn);
    }

    // The farm behind the start and the range's hut.
    Add(map, af::MapPropKind::House, -32, -60, {8, 5, 7}, 20);
    Add(map, af::MapPropKind::House, -46, -38, {12, 6, 9}, 90);
    Add(map, af::MapPropKind::House, 64, -32, {6, 3.5f, 5});
    Add(map, af::MapPropKind::Wood, -17, -52, {3, 1.2f, 5}, 10);
    Add(map, af::MapPropKind::Wood, 58, -24, {2.5f, 1, 4}, 80);
    Add(map, af::MapPropKind::Wood, 62, 56, {2.5f, 1, 4}, 15);

    // Rocks, clear of every lane.
    Add(map, af::MapPropKind::Rock, 40, -14, {2.5f, 1.6f, 2});
    Add(map, af::MapPropKind::Rock, -22, 6, {3, 2, 2.5f});
    Add(map, af::MapPropKind::Rock, 40, 58, {2, 1.4f, 2});
    Add(map, af::MapPropKind::Rock, -8, 42, {1.8f, 1.2f, 1.6f});
    Add(map, af::MapPropKind::Rock, 8, 70, {2.2f, 1.5f, 2});
    return map;
}

} // namespace TrainingGround
