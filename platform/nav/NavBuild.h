#pragma once
// Internal to af_nav: the Recast build of tiles and the cache file. Only platform/nav includes
// Recast/Detour.
#include "platform/nav/NavTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace af::nav {

// The grid the tiles sit on; fully determined by the geometry's bounds and the settings.
struct TileGrid {
    float origin[3] = {0, 0, 0};  // geometry bounds minimum
    float boundsMax[3] = {0, 0, 0};
    float tileWorldSize = 0;      // m
    int tilesX = 0;
    int tilesZ = 0;
    int tileBits = 0;
    int polyBits = 0;
};

// One finished Detour tile, as the bytes dtCreateNavMeshData made.
struct TileBlob {
    int x = 0;
    int z = 0;
    std::vector<unsigned char> data;
};

// Empty when the geometry can be built (indices in range, finite coordinates, ...).
std::string CheckGeometry(const NavGeometry& geometry);
TileGrid MakeTileGrid(const NavGeometry& geometry, const NavSettings& settings);
// Builds every tile (on worker threads); false with error on failure.
bool BuildTiles(const NavGeometry& geometry, const NavSettings& settings, const TileGrid& grid,
                std::vector<TileBlob>& tiles, std::string& error);

// Builds again the tiles that a footprint (x and z ranges, m) touches, border included, on this
// thread: after an obstacle was added there. Tiles without walkable surface come back empty.
bool RebuildTilesTouching(const NavGeometry& geometry, const NavSettings& settings, const TileGrid& grid, float minX,
                          float maxX, float minZ, float maxZ, std::vector<TileBlob>& tiles, std::string& error);
// The x and z ranges of an obstacle's footprint: minX, maxX, minZ, maxZ.
void FootprintRange(const NavBox& box, float range[4]);

std::uint64_t Hash(const NavGeometry& geometry, const NavSettings& settings);

// The cache file. Read returns false (with a note) for a missing, damaged or stale file.
bool WriteCache(const std::string& path, std::uint64_t key, const TileGrid& grid,
                const std::vector<TileBlob>& tiles, std::string& note);
bool ReadCache(const std::string& path, std::uint64_t key, const TileGrid& grid,
               std::vector<TileBlob>& tiles, std::string& note);

} // namespace af::nav
