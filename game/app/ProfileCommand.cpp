/*
 * Prints a player's saved profile as JSON, or clears it while keeping the gold. Both commands
 * start from the catalogue's record and hand a pointer to it to the save container, which then
 * changes that record in place. Showing only inspects the save files and applies what it found to
 * the record in memory, whereas clearing does a real load first. Each returns 0 on success and 1
 * on failure, with exceptions caught and printed to stderr.
 */
#include "ProfileCommand.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <variant>

#include <nlohmann/json.hpp>

#include "game/data/Catalogue.h"
#include "game/data/PlayerDataJson.h"
#include "game/data/SaveDataContainer.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"

namespace app {
namespace {

// The save container is given raw pointers to both members, so a Profile has to outlive it; the
// callers declare it first for that reason. `prefs` is null when there is no store and none may be
// created.
struct Profile {
    PlayerData record;
    std::unique_ptr<af::Prefs> prefs;
};

// Opens the store and reads the catalogue; throws with a message fit for stderr.
Profile Open(const std::filesystem::path& dataFolder, const std::filesystem::path& assetFolder,
             bool createFolder) {
    Profile p;
    p.record = Catalogue::Load(assetFolder / Catalogue::FileName);
    std::filesystem::path prefsFile = dataFolder / af::Prefs::FileName;
    // For showing, a missing file leaves the pointer null, so no store is opened on a path that
    // does not exist.
    if (createFolder || std::filesystem::exists(prefsFile)) p.prefs = std::make_unique<af::Prefs>(prefsFile);
    return p;
}

} // namespace

int ProfileShow(const std::filesystem::path& dataFolder, const std::filesystem::path& assetFolder) {
    try {
        // Showing must not create a data folder or a store where none exists.
        Profile p = Open(dataFolder, assetFolder, false);
        SaveDataContainer save(dataFolder, p.prefs.get());
        save.SetPlayerData(&p.record);
        const std::filesystem::path file = save.FilePath();
        // The game's own check of both generations; nothing is moved or written.
        const SaveDataContainer::Inspection found = save.Inspect();
        // Shared by the two cases that find a damaged save; each adds its own ending about what
        // the game will load instead.
        const std::string malformed = "armorfall: the save file " + file.string() + " is malformed (" + found.problem +
                                      "); the game will move it aside and ";
        std::string status;
        switch (found.result) {
        case SaveDataContainer::LoadResult::Loaded:
        case SaveDataContainer::LoadResult::LoadedPrevious:
            // Inspecting leaves the record alone, so the saved values are laid over the
            // catalogue's here.
            SaveDataContainer::Apply(p.record, found.saved, false);
            status = found.result == SaveDataContainer::LoadResult::Loaded ? "loaded" : "previous save";
            if (status != "loaded") std::cerr << malformed << "load the previous save " << save.PreviousFilePath() << "\n";
            break;
        case SaveDataContainer::LoadResult::NewPlayer:
        case SaveDataContainer::LoadResult::Malformed: {
            af::LogCapture quiet;  // the game's load lines are not part of this output
            // Fills the record with a new player's values, so the JSON below is complete even
            // without a usable save.
            save.LoadDefault();
            status = found.result == SaveDataContainer::LoadResult::NewPlayer ? "new player" : "malformed";
            if (status != "new player") std::cerr << malformed << "start a new player\n";
            break;
        }
        case SaveDataContainer::LoadResult::Failed:
            // Leaves before any JSON is written, so a reader of stdout gets nothing rather than a
            // partial profile.
            std::cerr << "armorfall: the save file " << file.string() << " cannot be read: " << found.problem << "\n";
            return 1;
        }
        nlohmann::json out = ToJson(p.record);
        out["saveFile"] = {{"path", file.string()}, {"status", status}};
        nlohmann::json prefs = nlohmann::json::object();
        // Each value keeps its own JSON type, so a stored number 3 prints as 3 and not "3".
        // Without a store the object stays empty.
        if (p.prefs)
            for (const auto& entry : p.prefs->Entries())
                std::visit([&](const auto& v) { prefs[entry.key] = v; }, entry.value);
        out["preferences"] = prefs;
        std::cout << out.dump(2) << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "armorfall: " << e.what() << "\n";
        return 1;
    }
}

int ProfileClear(const std::filesystem::path& dataFolder, const std::filesystem::path& assetFolder) {
    try {
        Profile p = Open(dataFolder, assetFolder, true);
        SaveDataContainer save(dataFolder, p.prefs.get());
        save.SetPlayerData(&p.record);
        // The gold to keep is the balance the game would have after loading.
        if (save.Load() == SaveDataContainer::LoadResult::Failed) {
            // Only a failed read stops here; a new player or a malformed save goes on to be
            // cleared.
            std::cerr << "armorfall: the save file could not be read; nothing was cleared\n";
            return 1;
        }
        if (!save.ClearData()) {
            std::cerr << "armorfall: profile clear failed: " << save.LastClearError() << "\n";
            return 1;
        }
        // The gold is read after the clear, from the same record the container worked on.
        std::cout << "cleared " << dataFolder.string() << " (gold kept: " << p.record.gold << ")\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "armorfall: " << e.what() << "\n";
        return 1;
    }
}

} // namespace app
