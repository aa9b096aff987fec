#pragma once
// The crew roster: one member per position, each with purchasable variants carrying bonuses.
// Bonuses are shown in the garage only; battle statistics do not include them.
#include <cstdint>
#include <string>
#include <vector>

struct TankCrew {
    struct Bonus {
        enum class BonusType : std::int32_t {
            Armor = 0,
            Speed = 1,
            Damage = 2,
            Reload = 3,
            DetectRadius = 4,
            Heal = 5,
        };

        BonusType bonusType = BonusType::Armor;
        float bonusValue = 0.0f;

        template <typename Archive>
        void Serialize(Archive& ar) {
            ar("bonusType", bonusType);
            ar("bonusValue", bonusValue);
        }
        static constexpr const char* TypeName = "TankCrew.Bonus";
    };

    struct TankCrewMember {
        enum class TankMemberType : std::int32_t {
            Commander = 0,
            Mechanic = 1,
            Reloader = 2,
            Gunner = 3,
        };
        static constexpr int TankMemberTypeCount = 4;

        // One purchasable variant of a position; at most one per position is `current`.
        struct SetUp {
            std::vector<Bonus> bonus;  // the garage shows the first two
            std::int32_t price = 0;
            bool unlock = false;
            bool current = false;

            template <typename Archive>
            void Serialize(Archive& ar) {
                ar("bonus", bonus);
                ar("price", price);
                ar("unlock", unlock);
                ar("current", current);
            }
            static constexpr const char* TypeName = "TankCrew.TankCrewMember.SetUp";
        };

        TankMemberType tankMemberType = TankMemberType::Commander;
        std::int32_t upgradeProgress = 0;  // saved and restored; no rule reads it
        std::vector<SetUp> setup;
        std::string avatar;  // asset key of the position's picture

        // The variant in service, or null.
        SetUp* CurrentSetUp();
        const SetUp* CurrentSetUp() const;
    };

    std::vector<TankCrewMember> tankCrewMembers;

    // The member of `type` (first match), or null.
    TankCrewMember* FindMember(TankCrewMember::TankMemberType type);
    const TankCrewMember* FindMember(TankCrewMember::TankMemberType type) const;
};
