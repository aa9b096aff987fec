#pragma once
// mapgen's inside: a seeded random source, the map being generated with the rectangles its
// props keep clear of (the spawn blocks), the four recipes (terrain and props), and the
// placement of waypoints and spawn points on the finished terrain and navigation mesh.
#include "game/scenes/MapData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace af::mapgen {

// SplitMix64: the same numbers on every machine and compiler (std's distributions are not).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state(seed) {}
    std::uint64_t Next();
    float Uniform(float low, float high);  // [low, high)
    int Int(int low, int high);            // [low, high]
    bool Chance(float p) { return Uniform(0, 1) < p; }

private:
    std::uint64_t state;
};

// Values are rounded to what the file holds (two decimals), so the written map is the checked one.
float R(float v);

struct Rect {
    float x0, z0, x1, z1;
    float margin = 1;  // props keep this far outside (plus their own radius)
    bool Contains(float x, float z, float margin = 0) const {
        return x >= x0 - margin && x <= x1 + margin && z >= z0 - margin && z <= z1 + margin;
    }
};

// Where one spawn list goes: a block of the area and the facing of its tanks.
struct SpawnBlock {
    int list = 1;  // 0 additional, 1..3
    Rect rect;
    float anchorX = 0, anchorZ = 0;  // the list is ordered by distance from here
    float yaw = 0;
};

struct Plan {
    MapData map;
    std::vector<std::vector<SpawnBlock>> blocks;  // per area
    std::vector<Rect> keepClear;                  // no props here (spawn blocks, roads, clearings)
    Rng rng{1};

    // Adds the prop when it stays on the map, off keepClear and off other props; true if added.
    bool Place(MapProp prop, bool checkOverlap = true);
    float Ground(float x, float z) const { return map.terrain.Height(x, z); }
};

// The three areas (types 0, 1, 2) and their spawn blocks for a map of the given size.
void LayOutAreas(Plan& plan);

// Terrain and props of each map.
void Steppe(Plan& plan);
void Village(Plan& plan);
void Forest(Plan& plan);
void Ruins(Plan& plan);

// Waypoints and spawn points on the finished terrain; false with a reason when the map has no
// room for them.
bool PlacePoints(Plan& plan, std::string& error);

} // namespace af::mapgen
