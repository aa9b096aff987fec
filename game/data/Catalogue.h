#pragma once
// The authored progress record, assets/catalogue.json: the tanks, upgrade rows, missions, crew,
// repair kit and the menu's initial choices, read into a PlayerData (in the record's JSON form,
// PlayerDataJson.h) and checked against the record's invariants before the game uses it. Every error names the file and the key, e.g.
// "catalogue.json: tanks[2].tankStats.armor: expected a number".
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "PlayerData.h"
#include "PlayerDataJson.h"  // CatalogueError

class Catalogue {
public:
    // The file name inside the asset folder.
    static constexpr std::string_view FileName = "catalogue.json";

    // Reads and checks the file; throws CatalogueError.
    static PlayerData Load(const std::filesystem::path& file);
    // The same for a parsed document; `source` prefixes the error messages.
    static PlayerData FromJson(const nlohmann::json& document, std::string_view source);

    // The invariants of the parts a save file carries (gold and stocks not negative, one
    // upgrade row per type, one progress entry per type on every tank, sound statistics, one
    // crew member per position with at most one current variant of two or more bonuses).
    static std::vector<std::string> CheckProgress(const PlayerData& record);
    // CheckProgress and the rest of the record's invariants: unique trimmed tank
    // names, a free tank on each side, and spawn groups the spawner can place. Each problem names its key; empty when all hold.
    static std::vector<std::string> CheckInvariants(const PlayerData& record);
    // Every mission's (trimmed) map key names one of `mapKeys`; throws CatalogueError naming
    // `source`, the mission's key and the maps there are.
    static void CheckMapKeys(const PlayerData& record, const std::vector<std::string>& mapKeys,
                             std::string_view source);
};
