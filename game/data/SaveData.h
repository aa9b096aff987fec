/*
 * Holds the saved progress as plain structs and gives each a Serialize that hands the archive a
 * field name and the field itself, so one list serves both writing and reading. SaveData is the
 * root and nests the others, down to the single crew member. SaveDataContainer fills it from the
 * live record before encoding, and lays a decoded one back over that record. Tanks, missions and
 * crew members are matched by position, so the order of those vectors is part of what is saved.
 */
#pragma once
// The records of the save file. Each record's Serialize is its one definition in the file:
// the same function writes it and reads it back (SaveArchive.h), so the two cannot drift.
// Field names and order are those of the file; see docs/save-format.md.
#include <cstdint>
#include <vector>

#include "RepairKit.h"
#include "Tank.h"
#include "TankCrew.h"
#include "UpgradeData.h"

namespace Assets::Scripts {

struct TankSave {
    TankStats TankStatsMember;
    std::vector<UpgradeProgress> upgradeProgress;
    bool unlock = false;

    template <typename Archive>
    void Serialize(Archive& ar) {
        ar("TankStatsMember", TankStatsMember);
        ar("upgradeProgress", upgradeProgress);
        ar("unlock", unlock);
    }
    static constexpr const char* TypeName = "Assets.Scripts.TankSave";
};

struct MissionSave {
    bool unlock = false;

    template <typename Archive>
    void Serialize(Archive& ar) {
        ar("unlock", unlock);
    }
    static constexpr const char* TypeName = "Assets.Scripts.MissionSave";
};

struct TankCrewSave {
    struct TankCrewMemberSave {
        TankCrew::TankCrewMember::TankMemberType tankMemberType =
            TankCrew::TankCrewMember::TankMemberType::Commander;
        // A single number here, whereas TankSave keeps a list of UpgradeProgress under the same
        // name.
        std::int32_t upgradeProgress = 0;
        std::vector<TankCrew::TankCrewMember::SetUp> setup;

        template <typename Archive>
        void Serialize(Archive& ar) {
            ar("tankMemberType", tankMemberType);
            ar("upgradeProgress", upgradeProgress);
            ar("setup", setup);
        }
        static constexpr const char* TypeName = "Assets.Scripts.TankCrewSave.TankCrewMemberSave";
    };

    std::vector<TankCrewMemberSave> tankCrewMembers;

    template <typename Archive>
    void Serialize(Archive& ar) {
        ar("tankCrewMembers", tankCrewMembers);
    }
    static constexpr const char* TypeName = "Assets.Scripts.TankCrewSave";
};

struct SaveData {
    float Gold = 0.0f;
    std::vector<TankSave> Tanks;
    // The leading :: picks the global type, because the member takes the same name inside this
    // struct; RepairKit below needs it for the same reason.
    std::vector<::UpgradeData> UpgradeData;
    std::vector<MissionSave> Missions;
    TankCrewSave TankCrew;
    ::RepairKit RepairKit;
    std::int32_t AmmoAmount = 0;

    template <typename Archive>
    void Serialize(Archive& ar) {
        ar("Gold", Gold);
        ar("Tanks", Tanks);
        ar("UpgradeData", UpgradeData);
        ar("Missions", Missions);
        ar("TankCrew", TankCrew);
        ar("RepairKit", RepairKit);
        ar("AmmoAmount", AmmoAmount);
    }
    static constexpr const char* TypeName = "Assets.Scripts.SaveData";
};

} // namespace Assets::Scripts
