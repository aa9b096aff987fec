/*
 * Moves progress between the live PlayerData and the save file. Saving copies the record into a
 * SaveData, encodes it, keeps the file on disk as the previous generation if that file is still
 * valid, and only then replaces it. Loading first inspects the files without touching the record,
 * then acts on the result: apply the save, fall back to the previous one, start a new player, or
 * leave everything alone. Both paths judge a file with Validate. SetPlayerData has to come first,
 * since Load and Save give up without a record.
 */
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
    // By now the record's table is the saved one, so the authored rows come in as a separate copy.
    // Missing rows go at the end and saved rows stay as they are.
    for (const UpgradeData& row : authored)
        if (!record.FindUpgradeData(row.upgradeType)) record.upgradeData.push_back(row);
    for (Tank& tank : record.tanks)
        for (int t = 0; t < UpgradeData::UpgradeTypeCount; ++t) {
            const auto type = static_cast<UpgradeData::UpgradeType>(t);
            // With three upgrade types and a saved tank that lists only types 0 and 1, this
            // appends type 2 at level 0.
            if (!tank.FindProgress(type)) tank.upgradeProgress.emplace_back(type, 0);
        }
}

} // namespace

SaveDataContainer::SaveDataContainer(std::filesystem::path persistentFolder, af::Prefs* prefs)
    : folder(std::move(persistentFolder)), prefs(prefs) {}

// Joined as text because SavePath starts with a slash: the path operator / would take it for an
// absolute path and drop the folder.
std::string SaveDataContainer::FilePath() const { return folder.string() + std::string(SavePath); }

SaveDataContainer::LoadResult SaveDataContainer::Init() { return Load(); }

std::string SaveDataContainer::PreviousFilePath() const { return FilePath() + std::string(PreviousSuffix); }

SaveData SaveDataContainer::ReadFile(const std::filesystem::path& file) {
    // At most MaxFileSize + 1 bytes come back, so an oversized file reaches the decoder one byte
    // too long instead of looking like a complete one.
    const auto bytes = SaveFileIO::ReadAll(file, SaveFormat::MaxFileSize);
    return DecodeSaveFile<SaveData>(bytes);
}

void SaveDataContainer::Validate(const SaveData& saved, const PlayerData& record) {
    // Checked on a copy, so a file that breaks the record's invariants changes nothing.
    PlayerData candidate = record;
    // Warnings are off because this is a trial run; the real Apply in Load logs them once.
    Apply(candidate, saved, false);
    // Only the first problem goes into the exception, though the check may return several.
    const auto problems = Catalogue::CheckProgress(candidate);
    if (!problems.empty()) throw SaveFormatError("malformed save data: " + problems.front());
}

SaveData SaveDataContainer::ReadValid(const std::filesystem::path& file, const PlayerData& record) {
    SaveData saved = ReadFile(file);
    Validate(saved, record);
    return saved;
}

// Tries the current file first and looks at the previous generation only when the current one is
// malformed. The outcome is returned as data, so Load alone decides what to move, log or apply.
SaveDataContainer::Inspection SaveDataContainer::Inspect() const {
    Inspection found;
    const std::string file = FilePath();
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        // exists returns false both for a missing file and for a failed lookup; the error code
        // tells them apart. The difference matters because NewPlayer makes Load reset the record,
        // while Failed leaves it alone.
        found.result = error ? LoadResult::Failed : LoadResult::NewPlayer;
        if (error) found.problem = "cannot look for " + file + ": " + error.message();
        return found;
    }
    try {
        found.saved = ReadValid(file, *playerData);
        found.result = LoadResult::Loaded;
        return found;
    } catch (const SaveFormatError& e) {
        // The one handler that does not return: only a malformed file leads on to the previous
        // generation. The two below report Failed, so Load leaves the file where it is.
        found.problem = e.what();
    } catch (const SaveRootError& e) {
        found.result = LoadResult::Failed;
        found.problem = e.what();
        return found;
    } catch (const SaveFileIO::IOError& e) {
        found.result = LoadResult::Failed;
        found.problem = e.what();
        return found;
    }
    // The file does not decode: the previous generation, when there is a good one.
    found.result = LoadResult::Malformed;
    const std::string previous = PreviousFilePath();
    // With no previous generation, previousProblem stays empty, and Load then logs nothing about
    // it.
    if (!std::filesystem::exists(previous, error)) return found;
    try {
        found.saved = ReadValid(previous, *playerData);
        found.result = LoadResult::LoadedPrevious;
    } catch (const SaveFormatError& e) {
        found.previousProblem = e.what();
        // Set for format errors only, so that Load does not rename a previous save that merely
        // could not be read.
        found.previousMalformed = true;
    } catch (const std::exception& e) {
        found.previousProblem = e.what();
    }
    return found;
}

// A failed rename is logged and goes no further, so loading carries on with the bad file still in
// place.
void SaveDataContainer::MoveAsideLogged(const std::string& file) {
    try {
        af::Log::Warning("save: the unreadable file was kept as " + SaveFileIO::MoveAside(file).string());
    } catch (const SaveFileIO::IOError& moveError) {
        af::Log::Error(std::string("save: ") + moveError.what());
    }
}

SaveDataContainer::LoadResult SaveDataContainer::Load() {
    if (!playerData) {
        af::Log::Warning("save: no progress record to load into");
        return LoadResult::Failed;
    }
    const std::string file = FilePath();
    int stale = 0;
    // Two passes are needed: the temporaries of the previous generation have ".prev" before
    // ".tmp-", so the prefix of the main file does not match them.
    for (const std::string& f : {file, PreviousFilePath()}) stale += SaveFileIO::RemoveStaleTemporaries(f);
    if (stale > 0)
        af::Log::Warning("save: removed " + std::to_string(stale) + " temporary file(s) of an interrupted save");
    if (std::filesystem::exists(file)) af::Log::Info("<b>Load File:</b> " + file);

    const Inspection found = Inspect();
    switch (found.result) {
    case LoadResult::NewPlayer:
        LoadDefault();
        break;
    // Neither the record nor the files are changed here, as the save may be readable at another
    // time.
    case LoadResult::Failed:
        af::Log::Error(std::string("save: ") + found.problem);
        break;
    case LoadResult::LoadedPrevious:
        af::Log::Error(found.problem);
        // Once the bad file is gone from this path, the next Save finds nothing to keep and leaves
        // the good previous generation as it is.
        MoveAsideLogged(file);
        af::Log::Warning("save: loaded the previous save " + PreviousFilePath() +
                         " instead; the progress since that save is lost");
        Apply(*playerData, found.saved);
        break;
    case LoadResult::Malformed:
        af::Log::Error(found.problem);
        MoveAsideLogged(file);
        if (!found.previousProblem.empty()) {
            af::Log::Error("save: the previous save cannot be used either: " + found.previousProblem);
            if (found.previousMalformed) MoveAsideLogged(PreviousFilePath());
        }
        LoadDefault();
        break;
    case LoadResult::Loaded:
        Apply(*playerData, found.saved);
        break;
    }
    return found.result;
}

// Runs before the current file is replaced. The bytes are checked first, because copying a damaged
// file would destroy the last good save.
void SaveDataContainer::KeepPreviousGeneration(const std::string& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = SaveFileIO::ReadAll(file, SaveFormat::MaxFileSize);
        Validate(DecodeSaveFile<SaveData>(bytes), *playerData);
    } catch (const std::exception& e) {
        // An unusable file on disk does not stop the save; only the rotation is skipped.
        af::Log::Warning("save: the file on disk is not kept as the previous save (" + std::string(e.what()) +
                         "); the previous save stays as it was");
        return;
    }
    // Outside the try on purpose: if this write fails, the exception reaches Save, which stops
    // before it touches the current file. The bytes go over exactly as read, not encoded again.
    SaveFileIO::ReplaceAtomically(PreviousFilePath(), std::string(bytes.begin(), bytes.end()));
}

bool SaveDataContainer::Save() {
    if (!playerData) {
        lastSaveError = "no progress record to save";
        return false;
    }
    // Set before the work starts, so a failed attempt counts as tried; a call without a record
    // does not.
    saveTried = true;
    const std::string file = FilePath();
    af::Log::Info("<b>File saved at: </b>" + file);
    try {
        std::error_code ignored;
        // The error can be ignored because a folder that is still missing makes the creation of
        // the temporary file fail below, and that is reported.
        std::filesystem::create_directories(folder, ignored);
        // Encoding comes before any save file is written, so a failure here leaves both
        // generations as they were.
        const std::string bytes = EncodeSaveFile(BuildSave(*playerData));
        // Must precede the replacement, while the file still holds the older save. After saves A,
        // B and C into an empty folder, the file holds C and the previous generation B.
        KeepPreviousGeneration(file);
        SaveFileIO::ReplaceAtomically(file, bytes);
    } catch (const std::exception& e) {
        lastSaveError = e.what();
        af::Log::Error(std::string("save: progress not written, the previous file is kept: ") + e.what());
        return false;
    }
    lastSaveError.clear();
    return true;
}

// Works on the preferences and files only; the record in memory is not reset here.
bool SaveDataContainer::ClearData() {
    lastClearError.clear();
    if (prefs) {
        try {
            prefs->DeleteAll();
            // Written after DeleteAll, which would otherwise wipe it too. The amount comes from
            // the record in memory, not from the save file.
            if (playerData) prefs->SetFloat(GoldKey, playerData->gold);
        } catch (const std::exception& e) {
            // Without the gold safely stored, deleting the file would lose it.
            lastClearError = std::string("the preference store failed (") + e.what() + "); the save file is kept";
            af::Log::Error("save: clear data stopped: " + lastClearError);
            return false;
        }
    } else {
        af::Log::Warning("save: no preference store; the gold is not kept over the clear");
    }
    // A failure on the first file does not spare the second. A file that does not exist is no
    // error to remove, so clearing an empty folder succeeds.
    for (const std::string& f : {FilePath(), PreviousFilePath()}) {
        std::error_code error;
        std::filesystem::remove(f, error);
        if (error) {
            lastClearError = "cannot delete " + f + ": " + error.message();
            af::Log::Error("save: " + lastClearError);
        }
    }
    return lastClearError.empty();
}

void SaveDataContainer::LoadDefault() {
    af::Log::Info("LOAD DEFAULT");
    if (!playerData) return;
    // Stays zero when there is no store, no key, or the read throws.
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
    // Sized up front so that entry i belongs to tank i; LoadTank has no other way to match them.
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

// The order of these assignments is free, since SaveData::Serialize fixes the order in the file.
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
    // With 3 saved tanks and 4 in the record, the first three are overwritten and the fourth keeps
    // its authored state; with 5 saved, the fifth is dropped.
    for (size_t i = 0; i < n; ++i) {
        record.tanks[i].unlock = saved[i].unlock;
        record.tanks[i].tankStats = saved[i].TankStatsMember;
        // Replaces the whole list, so a type the save lacks is gone until FillMissingUpgradeTypes
        // adds it back.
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
        // The type is overwritten along with the rest, so the member at this position takes the
        // saved role.
        members[i].tankMemberType = saved.tankCrewMembers[i].tankMemberType;
        members[i].setup = saved.tankCrewMembers[i].setup;
        members[i].upgradeProgress = saved.tankCrewMembers[i].upgradeProgress;
    }
}

void SaveDataContainer::Apply(PlayerData& record, const SaveData& saved, bool warn) {
    // Has to be copied before the table is overwritten below. It is whatever the record held on
    // entry, which is where rows missing from the save come from.
    const std::vector<UpgradeData> authored = record.upgradeData;
    record.gold = saved.Gold;
    record.ammoAmount = saved.AmmoAmount;
    record.upgradeData = saved.UpgradeData;
    record.repairKit = saved.RepairKit;
    LoadTank(record, saved.Tanks, warn);
    LoadTankCrew(record, saved.TankCrew, warn);
    LoadMission(record, saved.Missions, warn);
    // Comes last because it completes the saved table and the tanks' saved levels, both of which
    // must be in place.
    FillMissingUpgradeTypes(record, authored);
}
