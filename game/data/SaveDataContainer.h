#pragma once
// The save component: writes the player's progress from the shared PlayerData into the save
// file and lays it back over the authored record at start-up. It sits beside the long-lived
// GameDataContainer, which hands it the record; without a record (no container) saves write
// nothing. It also saves when the application quits. It works unattached as well (tools,
// tests). Everything runs synchronously on the main thread.
//
// Failures never escape to the game rules: a write that fails leaves the old file in place and
// is logged; a file that does not decode is moved aside and the previous generation of the save
// (kept beside it by every save) is loaded, or a new player starts when that one is unusable too;
// any other read failure keeps the record as it was. The results say which case happened.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "PlayerData.h"
#include "platform/engine/Component.h"
#include "SaveData.h"

namespace af {
class Prefs;
}

class SaveDataContainer : public af::Component {
public:
    static constexpr std::string_view SavePath = "/ArmorfallVex_v_0_1.dat";
    // The previous generation: what the file held before the last save, if that was a good save.
    static constexpr std::string_view PreviousSuffix = ".prev";
    // The preference that carries the gold balance over a data clear.
    static constexpr std::string_view GoldKey = "Gold";

    enum class LoadResult {
        Loaded,          // the file was laid over the record
        LoadedPrevious,  // the file did not decode: moved aside, the previous generation loaded
        NewPlayer,       // no file: new-player state
        Malformed,       // neither generation decodes: the bad ones moved aside, new-player state
        Failed,          // the file could not be read or has another root: record unchanged
    };

    // What Load finds in the folder, worked out without changing anything: the one check of a
    // save file that the game's load, the save's keeping of the previous generation and
    // `armorfall profile show` share.
    struct Inspection {
        LoadResult result = LoadResult::NewPlayer;
        Assets::Scripts::SaveData saved;  // what is laid over the record (Loaded, LoadedPrevious)
        std::string problem;          // why the file is not used (LoadedPrevious, Malformed, Failed)
        std::string previousProblem;  // why the previous generation is not used, when it was tried
        bool previousMalformed = false;  // the previous generation exists and does not decode
    };

    // `prefs` may be null (no preference store): the gold is then not kept over a clear.
    SaveDataContainer(std::filesystem::path persistentFolder, af::Prefs* prefs);

    void SetPlayerData(PlayerData* record) { playerData = record; }
    PlayerData* GetPlayerData() const { return playerData; }
    // The persistent folder followed by SavePath, appended unchanged.
    std::string FilePath() const;
    // FilePath() followed by PreviousSuffix.
    std::string PreviousFilePath() const;

    LoadResult Init();
    LoadResult Load();
    // Looks at both generations against the record (which must be set); reads only.
    Inspection Inspect() const;
    // False when nothing was written (no record, or a write failure, which is logged);
    // LastSaveError() then says why.
    bool Save();
    // Whether Save has run with a record, and why the last one failed (empty: it worked).
    bool SaveTried() const { return saveTried; }
    const std::string& LastSaveError() const { return lastSaveError; }
    // Deletes every preference and both generations of the save, keeping the gold in the
    // "Gold" preference. False (nothing deleted, or the save files left; logged, and
    // LastClearError() says why) when the store or the folder refuses.
    bool ClearData();
    const std::string& LastClearError() const { return lastClearError; }
    void LoadDefault();

    static std::vector<Assets::Scripts::TankSave> SaveTank(const std::vector<Tank>& tanks);
    static std::vector<Assets::Scripts::MissionSave> SaveMission(const std::vector<Mission>& missions);
    static Assets::Scripts::TankCrewSave SaveTankCrew(const TankCrew& crew);
    static Assets::Scripts::SaveData BuildSave(const PlayerData& record);

    // Applied by position. A saved array longer than the record's applies its common prefix
    // (and says so in the log when `warn`).
    static void LoadTank(PlayerData& record, const std::vector<Assets::Scripts::TankSave>& saved, bool warn = true);
    static void LoadMission(PlayerData& record, const std::vector<Assets::Scripts::MissionSave>& saved,
                            bool warn = true);
    static void LoadTankCrew(PlayerData& record, const Assets::Scripts::TankCrewSave& saved, bool warn = true);
    // Lays a decoded save over `record` in the load order (gold, shells, upgrade table, repair
    // kit, tanks, crew, missions).
    static void Apply(PlayerData& record, const Assets::Scripts::SaveData& saved, bool warn = true);

    // The decoded file, or a thrown SaveFormatError / SaveRootError / SaveFileIO::IOError.
    static Assets::Scripts::SaveData ReadFile(const std::filesystem::path& file);
    // ReadFile, then the record's invariants checked on a copy of `record` with the file laid
    // over it; a file that breaks them throws SaveFormatError like a file that does not decode.
    static Assets::Scripts::SaveData ReadValid(const std::filesystem::path& file, const PlayerData& record);

protected:
    void OnQuit() override { Save(); }

private:
    // Copies the file over the previous generation when it is a good save; a bad one is left
    // where it is and the previous generation stays (logged). Throws IOError when the copy
    // cannot be written.
    void KeepPreviousGeneration(const std::string& file);
    static void MoveAsideLogged(const std::string& file);
    // Throws SaveFormatError when `saved` laid over a copy of `record` breaks its invariants.
    static void Validate(const Assets::Scripts::SaveData& saved, const PlayerData& record);

    std::filesystem::path folder;
    af::Prefs* prefs;
    PlayerData* playerData = nullptr;
    bool saveTried = false;
    std::string lastSaveError;
    std::string lastClearError;
};
