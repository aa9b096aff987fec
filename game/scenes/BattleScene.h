#pragma once
// The battle scenes: one per map file in assets/maps, named by its map key. A scene is built
// from its map: the terrain (heightfield collider and mesh), the props (static colliders;
// breakable ones as triggers with a DestroyableObject, so tanks drive through and break them),
// the play areas with their waypoint and spawn-point objects, the navigation mesh (cached in
// <data folder>/navcache and handed to the AI through a NavMeshHolder), the main camera with
// the kit's follow camera and the rain, the sun, the HUD and the battle's hub with its spawner,
// mission manager and popups. The battle itself starts at the scene's first frame.
#include <filesystem>
#include <string>
#include <vector>

namespace af {
class Engine;
struct MapData;
}

class GameManager;

struct BattleSceneOptions {
    std::filesystem::path assetsDir;
    std::filesystem::path dataDir;  // the navigation cache; the save file when no container runs yet
    bool navigation = true;         // off: no mesh (the computer tanks then stand still)
};

// Spawn points stand this far above the ground the map gives, so a tank copied there settles
// onto its road wheels instead of starting with them in the ground.
inline constexpr float SpawnLift = 1.0f;
inline constexpr const char* NavCacheFolder = "navcache";
// The synthesised sounds are cached here (ClipCache), beside the navigation meshes.
inline constexpr const char* SoundCacheFolder = "soundcache";

// The map keys of the map files in `assetsDir`/maps (a file's name without ".json"), sorted.
std::vector<std::string> ListMapKeys(const std::filesystem::path& assetsDir);

// The tank templates (with the game's combat components), the battle templates and a scene
// per map file. Returns the map keys registered, in file-name order. A broken tank or map file
// throws with the file's name (nothing playable could be built from it).
std::vector<std::string> RegisterBattleScenes(af::Engine& engine, const std::filesystem::path& assetsDir,
                                              const std::filesystem::path& dataDir);

// The map's ground and props alone (terrain mesh and collider, prop colliders and looks), for
// tools that drive tanks on a map without a battle.
void BuildMapGeometry(af::Engine& engine, const af::MapData& map);

// Builds one battle scene into the engine's current objects; the templates must be registered.
// Uses the running data container's record, or makes a container from the catalogue and a save
// component in `dataDir` when none runs (a battle started directly).
GameManager* BuildBattleScene(af::Engine& engine, const af::MapData& map, const BattleSceneOptions& options);
