#include "SaveDataContainer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Catalogue.h"
#include "SaveArchive.h"
#include "SaveFileIO.h"
#include "platform/engine/Log.h"
#include "platform/engine/prefs/Prefs.h"

using namespace Assets::Scripts;

namespace {

// The saved arrays may be shorter than the record's (the catalogue grew at its end) but not
// longer; a longer one is from a catalogue that lost entries, so only the common prefix fits.
void WarnIfLonger(const char* what, size_t saved, size_t record, bool warn) {
    if (warn && saved > record)
        af::Log::Warning("save file holds " + std::to_string(saved) + " " + what + ", the game has " +
                         std::to_string(record) + "; the extra ones are ignored");
}

// Upgrade types the saved table or a tank's saved levels do not mention (a type added after
// the file was written) keep the authored row, and level 0.
void FillMissingUpgradeTypes(PlayerData& record, const std::vector<UpgradeData>& authored) {
    for (const UpgradeData& row : authored)
        if (!record.FindUpgradeData(row.upgradeType)) record.upgradeData.push_back(row);
    for (Tank& tank : record.tanks)
        for (int t = 0; t < UpgradeData::UpgradeTypeCount; ++t) {
            const auto type = static_cast<UpgradeData::UpgradeType>(t);
            if (!tank.FindProgress(type)) tank.upgradeProgress.emplace_back(type, 0);
        }
}

} // namespace

SaveDataContainer::SaveDataContainer(std::filesystem::path persistentFolder, af::Prefs* prefs)
    : folder(std::move(persistentFolder)), prefs(prefs) {}

std::string SaveDataContainer::FilePath() const { return folder.string() + std::string(SavePath); }

SaveDataContainer::LoadResult SaveDataContainer::Init() { return Load(); }

SaveDataContainer::LoadResult SaveDataContainer::Load() {
    if (!playerData) {
        af::Log::Warning("save: no progress record to load into");
        return LoadResult::Failed;
    }
    const std::string file = FilePath();
    if (const int stale = SaveFileIO::RemoveStaleTemporaries(file); stale > 0)
        af::Log::Warning("save: removed " + std::to_string(stale) + " temporary file(s) of an interrupted save");
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        if (error) {
            af::Log::Error("save: cannot look for " + file + ": " + error.message());
            return LoadResult::Failed;
        }
        LoadDefault();
        return LoadResult::NewPlayer;
    }
    af::Log::Info("<b>Load File:</b> " + file);
    SaveData saved;
    try {
        saved = ReadFile(file);
        // Checked on a copy first, so a file that breaks the record's invariants changes nothing.
        PlayerData candidate = *playerData;
        Apply(candidate, saved, false);
        const auto problems = Catalogue::CheckProgress(candidate);
        if (!problems.empty()) throw SaveFormatError("malformed save data: " + problems.front());
    } catch (const SaveFormatError& e) {
        af::Log::Error(e.what());
        try {
            af::Log::Warning("save: the unreadable file was kept as " + SaveFileIO::MoveAside(file).string());
        } catch (const SaveFileIO::IOError& moveError) {
            af::Log::Error(std::string("save: ") + moveError.what());
        }
        LoadDefault();
        return LoadResult::Malformed;
    } catch (const SaveRootError& e) {
        af::Log::Error(std::string("save: ") + e.what());
        return LoadResult::Failed;
    } catch (const SaveFileIO::IOError& e) {
        af::Log::Error(std::string("save: ") + e.what());
        return LoadResult::Failed;
    }
    Apply(*playerData, saved);
    return LoadResult::Loaded;
}

SaveData SaveDataContainer::ReadFile(const std::filesystem::path& file) {
    const auto bytes = SaveFileIO::ReadAll(file, SaveFormat::MaxFileSize);
    return DecodeSaveFile<SaveData>(bytes);
}

bool SaveDataContainer::Save() {
    if (!playerData) return false;
    const std::string file = FilePath();
    af::Log::Info("<b>File saved at: </b>" + file);
    try {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        SaveFileIO::ReplaceAtomically(file, EncodeSaveFile(BuildSave(*playerData)));
    } catch (const std::exception& e) {
        af::Log::Error(std::string("save: progress not written, the previous file is kept: ") + e.what());
        return false;
    }
    return true;
}

void SaveDataContainer::ClearData() {
    if (prefs) {
        try {
            prefs->DeleteAll();
            if (playerData) prefs->SetFloat(GoldKey, playerData->gold);
        } catch (const std::exception& e) {
            // Without the gold safely stored, deleting the file would lose it.
            af::Log::Error(std::string("save: clear data stopped, the save file is kept: ") + e.what());
            return;
        }
    } else {
        af::Log::Warning("save: no preference store; the gold is not kept over the clear");
    }
    std::error_code error;
    std::filesystem::remove(FilePath(), error);
    if (error) af::Log::Error("save: cannot delete " + FilePath() + ": " + error.message());
}

void SaveDataContainer::LoadDefault() {
    af::Log::Info("LOAD DEFAULT");
    if (!playerData) return;
    float gold = 0.0f;
    try {
        if (prefs && prefs->HasKey(GoldKey)) gold = prefs->GetFloat(GoldKey, 0.0f);
    } catch (const std::exception& e) {
        af::Log::Error(std::string("save: the kept gold cannot be read: ") + e.what());
    }
    // A stored value no price check could handle counts as none.
    playerData->gold = std::isfinite(gold) && gold >= 0.0f ? gold : 0.0f;
    playerData->ammoAmount = 0;
    playerData->ClearUpgradeProgress();
}

std::vector<TankSave> SaveDataContainer::SaveTank(const std::vector<Tank>& tanks) {
    std::vector<TankSave> saved(tanks.size());
    for (size_t i = 0; i < tanks.size(); ++i) {
        saved[i].TankStatsMember = tanks[i].tankStats;
        saved[i].upgradeProgress = tanks[i].upgradeProgress;
        saved[i].unlock = tanks[i].unlock;
    }
    return saved;
}

std::vector<MissionSave> SaveDataContainer::SaveMission(const std::vector<Mission>& missions) {
    std::vector<MissionSave> saved(missions.size());
    for (size_t i = 0; i < missions.size(); ++i) saved[i].unlock = missions[i].unlock;
    return saved;
}

TankCrewSave SaveDataContainer::SaveTankCrew(const TankCrew& crew) {
    TankCrewSave saved;
    saved.tankCrewMembers.resize(crew.tankCrewMembers.size());
    for (size_t i = 0; i < crew.tankCrewMembers.size(); ++i) {
        const auto& member = crew.tankCrewMembers[i];
        auto& out = saved.tankCrewMembers[i];
        out.tankMemberType = member.tankMemberType;
        out.upgradeProgress = member.upgradeProgress;
        out.setup = member.setup;
    }
    return saved;
}

SaveData SaveDataContainer::BuildSave(const PlayerData& record) {
    SaveData saved;
    saved.Gold = record.gold;
    saved.AmmoAmount = record.ammoAmount;
    saved.UpgradeData = record.upgradeData;
    saved.RepairKit = record.repairKit;
    saved.TankCrew = SaveTankCrew(record.tankCrew);
    saved.Missions = SaveMission(record.missions);
    saved.Tanks = SaveTank(record.tanks);
    return saved;
}

void SaveDataContainer::LoadTank(PlayerData& record, const std::vector<TankSave>& saved, bool warn) {
    WarnIfLonger("tanks", saved.size(), record.tanks.size(), warn);
    // Element by element: the tanks vector itself is never replaced, so currentPlayerTank holds.
    const size_t n = std::min(saved.size(), record.tanks.size());
    for (size_t i = 0; i < n; ++i) {
        record.tanks[i].unlock = saved[i].unlock;
        record.tanks[i].tankStats = saved[i].TankStatsMember;
        record.tanks[i].upgradeProgress = saved[i].upgradeProgress;
    }
}

void SaveDataContainer::LoadMission(PlayerData& record, const std::vector<MissionSave>& saved, bool warn) {
    WarnIfLonger("missions", saved.size(), record.missions.size(), warn);
    const size_t n = std::min(saved.size(), record.missions.size());
    for (size_t i = 0; i < n; ++i) record.missions[i].unlock = saved[i].unlock;
}

void SaveDataContainer::LoadTankCrew(PlayerData& record, const TankCrewSave& saved, bool warn) {
    auto& members = record.tankCrew.tankCrewMembers;
    WarnIfLonger("crew members", saved.tankCrewMembers.size(), members.size(), warn);
    const size_t n = std::min(saved.tankCrewMembers.size(), members.size());
    for (size_t i = 0; i < n; ++i) {
        members[i].tankMemberType = saved.tankCrewMembers[i].tankMemberType;
        members[i].setup = saved.tankCrewMembers[i].setup;
        members[i].upgradeProgress = saved.tankCrewMembers[i].upgradeProgress;
    }
}

void SaveDataContainer::Apply(PlayerData& record, const SaveData& saved, bool warn) {
    const std::vector<UpgradeData> authored = record.upgradeData;
    record.gold = saved.Gold;
    record.ammoAmount = saved.AmmoAmount;
    record.upgradeData = saved.UpgradeData;
    record.repairKit = saved.RepairKit;
    LoadTank(record, saved.Tanks, warn);
    LoadTankCrew(record, saved.TankCrew, warn);
    LoadMission(record, saved.Missions, warn);
    FillMissingUpgradeTypes(record, authored);
}
