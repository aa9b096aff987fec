// mapgen: writes the battle maps' JSON (assets/maps/<mapKey>.json) from a seed, and checks them.
// The output is committed; run it again after changing a recipe and review the diff.
#include "tools/mapgen/Generator.h"
#include "game/scenes/MapCheck.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace af;

const std::map<std::string, std::pair<void (*)(mapgen::Plan&), std::uint32_t>> Recipes = {
    {"Steppe", {mapgen::Steppe, 1941}},
    {"Village", {mapgen::Village, 1942}},
    {"Forest", {mapgen::Forest, 1943}},
    {"Ruins", {mapgen::Ruins, 1944}},
};

void Help() {
    std::printf(
        "usage: mapgen [--out DIR] [--map KEY] [--seed N] [--check] [--help]\n"
        "\n"
        "Generates the battle maps Steppe, Village, Forest and Ruins as JSON files\n"
        "(docs/maps.md) and checks each one with the content check of tests/maps.\n"
        "\n"
        "  --out DIR   folder to write <mapKey>.json into (default: %s/maps)\n"
        "  --map KEY   only this map (repeatable)\n"
        "  --seed N    seed for every chosen map instead of its own fixed seed\n"
        "  --check     write nothing: load DIR/<mapKey>.json and run the content check\n"
        "  --help      this text\n"
        "\n"
        "The same seed gives the same file, byte for byte.\n",
        ARMORFALL_ASSET_DIR);
}

// The content check shared with tests/maps; prints what fails. True when the map passes.
bool Check(const MapData& map, const std::string& label) {
    std::vector<std::string> issues = ValidateMapData(map);
    for (auto check : {mapcheck::CheckSpacing, mapcheck::CheckSlope, mapcheck::CheckClearance}) {
        std::vector<std::string> more = check(map, MapLimits{});
        issues.insert(issues.end(), more.begin(), more.end());
    }
    std::vector<std::string> spread = mapcheck::CheckWaypointSpread(map);
    issues.insert(issues.end(), spread.begin(), spread.end());
    const auto started = std::chrono::steady_clock::now();
    const NavMesh mesh = NavMesh::Build(BuildStaticGeometry(map), mapcheck::MapNavSettings());
    const double build = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::vector<std::string> paths = mapcheck::CheckReachability(map, mesh);
    issues.insert(issues.end(), paths.begin(), paths.end());
    size_t spawns = 0;
    for (const MapArea& a : map.areas)
        spawns += a.spawnPoints1.size() + a.spawnPoints2.size() + a.spawnPoints3.size() + a.spawnPointsAdditional.size();
    std::printf("%s: %zu props, %zu areas, %zu spawn points, nav %.2f s: %s\n", label.c_str(), map.props.size(),
                map.areas.size(), spawns, build, issues.empty() ? "ok" : "FAILED");
    for (size_t i = 0; i < issues.size() && i < 20; ++i) std::printf("  %s\n", issues[i].c_str());
    return issues.empty();
}

bool Generate(const std::string& key, std::uint32_t seed, const std::string& out) {
    mapgen::Plan plan;
    plan.rng = mapgen::Rng(seed);
    plan.map.mapKey = key;
    plan.map.seed = seed;
    Recipes.at(key).first(plan);
    std::string error;
    if (!mapgen::PlacePoints(plan, error)) {
        std::fprintf(stderr, "mapgen: %s (seed %u): %s\n", key.c_str(), seed, error.c_str());
        return false;
    }
    const std::string text = MapDataToJson(plan.map);
    const std::string path = out + "/" + key + ".json";
    // Check what the file will hold, not what is in memory.
    const MapData reread = ParseMapData(text, path);
    if (!Check(reread, path)) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) {
        std::fprintf(stderr, "mapgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string out = std::string(ARMORFALL_ASSET_DIR) + "/maps";
    std::vector<std::string> keys;
    bool check = false;
    long seed = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "mapgen: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            Help();
            return 0;
        } else if (arg == "--out") {
            out = value();
        } else if (arg == "--map") {
            keys.push_back(value());
            if (!Recipes.count(keys.back())) {
                std::fprintf(stderr, "mapgen: unknown map %s (Steppe, Village, Forest, Ruins)\n", keys.back().c_str());
                return 2;
            }
        } else if (arg == "--seed") {
            seed = std::strtol(value().c_str(), nullptr, 10);
        } else if (arg == "--check") {
            check = true;
        } else {
            std::fprintf(stderr, "mapgen: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
    }
    if (keys.empty()) keys = MapKeys();
    bool ok = true;
    for (const std::string& key : keys) {
        if (check) {
            try {
                const std::string path = out + "/" + key + ".json";
                ok = Check(LoadMapDataFile(path, key), path) && ok;
            } catch (const MapDataError& e) {
                std::fprintf(stderr, "%s\n", e.what());
                ok = false;
            }
            continue;
        }
        ok = Generate(key, seed >= 0 ? static_cast<std::uint32_t>(seed) : Recipes.at(key).second, out) && ok;
    }
    return ok ? 0 : 1;
}
