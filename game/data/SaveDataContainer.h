#pragma once
// The save component: writes the player's progress from the shared PlayerData into the save
// file and lays it back over the authored record at start-up. It sits beside the long-lived
// GameDataContainer, which hands it the record; without a record (no container) saves write
// nothing. It also saves when the application quits. It works unattached as well (tools,
// tests). Everything runs synchronously on the main thread.
//
// Failures never escape to the game rules: a write that fails leaves the old file in place and
// is logged; a file that does not decode is moved aside and a new player starts; any other read
// failure keeps the record as it was. The results say which case happened.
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
    // The preference that carries the gold balance over a data clear.
    static constexpr std::string_view GoldKey = "Gold";

    enum class LoadResult {
        Loaded,       // the file was laid over the record
        NewPlayer,    // no file: new-player state
        Malformed,    // the file did not decode: moved aside, new-player state
        Failed,       // the file could not be read or has another root: record unchanged
    };

    // `prefs` may be null (no preference store): the gold is then not kept over a clear.
    SaveDataContainer(std::filesystem::path persistentFolder, af::Prefs* prefs);

    void SetPlayerData(PlayerData* record) { playerData = record; }
    PlayerData* GetPlayerData() const { return playerData; }
    // The persistent folder followed by SavePath, appended unchanged.
    std::string FilePath() const;

    LoadResult Init();
    LoadResult Load();
    // False when nothing was written (no record, or a write failure, which is logged).
    bool Save();
    void ClearData();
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

protected:
    void OnQuit() override { Save(); }

private:
    std::filesystem::path folder;
    af::Prefs* prefs;
    PlayerData* playerData = nullptr;
};
