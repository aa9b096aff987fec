#pragma once
// One tank type of the catalogue, with the player's progress on it (ownership, upgrade levels).
// Its name is the key that ties it to the battle template of the same name.
#include <cstdint>
#include <string>
#include <vector>

#include "UpgradeData.h"

// Base statistics before upgrades. Armour and damage share the hit-point unit, reload is in
// seconds, detectRadius in world units, speed goes unchanged to the vehicle's top speed.
struct TankStats {
    float armor = 0.0f;
    float speed = 0.0f;
    float damage = 0.0f;
    float reload = 0.0f;
    float detectRadius = 0.0f;

    // The base value of one characteristic; a value outside the five types reads as 0.
    float Get(UpgradeData::UpgradeType type) const;

    template <typename Archive>
    void Serialize(Archive& ar) {
        ar("armor", armor);
        ar("speed", speed);
        ar("damage", damage);
        ar("reload", reload);
        ar("detectRadius", detectRadius);
    }
    static constexpr const char* TypeName = "TankStats";
};

// A tank's level in one characteristic (the number of steps bought).
struct UpgradeProgress {
    UpgradeData::UpgradeType upgradeType = UpgradeData::UpgradeType::armor;
    std::int32_t upgradeProgress = 0;

    UpgradeProgress() = default;
    UpgradeProgress(UpgradeData::UpgradeType upgradeType, std::int32_t upgradeProgress)
        : upgradeType(upgradeType), upgradeProgress(upgradeProgress) {}

    template <typename Archive>
    void Serialize(Archive& ar) {
        ar("upgradeType", upgradeType);
        ar("upgradeProgress", upgradeProgress);
    }
    static constexpr const char* TypeName = "UpgradeProgress";
};

struct Tank {
    // The side of every tank and player in the game.
    enum class AllyType : std::int32_t {
        AntiNazy = 0,
        Nazy = 1,
    };

    std::string tankName;
    bool gunCanVerticalControl = true;
    bool gunCanHorizontalControl = true;
    TankStats tankStats;
    std::vector<UpgradeProgress> upgradeProgress;
    AllyType allyType = AllyType::AntiNazy;
    bool unlock = false;
    std::int32_t price = 0;
    std::string tankSprite;  // asset key of the shop picture

    // One progress entry per upgrade type, in the enumeration's order, all at level 0.
    Tank();

    // The entry of `type` (first match), or null when the tank has none.
    UpgradeProgress* FindProgress(UpgradeData::UpgradeType type);
    const UpgradeProgress* FindProgress(UpgradeData::UpgradeType type) const;
    // The level of `type`; 0 when the tank has no entry for it.
    std::int32_t Level(UpgradeData::UpgradeType type) const;
};
