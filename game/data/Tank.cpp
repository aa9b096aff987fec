/*
 * Answers lookups by upgrade type for one tank: base statistics, progress entries and levels, with
 * 0 or null where nothing matches.
 */
#include "Tank.h"

float TankStats::Get(UpgradeData::UpgradeType type) const {
    switch (type) {
    case UpgradeData::UpgradeType::armor: return armor;
    case UpgradeData::UpgradeType::speed: return speed;
    case UpgradeData::UpgradeType::damage: return damage;
    case UpgradeData::UpgradeType::reload: return reload;
    case UpgradeData::UpgradeType::detectRadius: return detectRadius;
    }
    return 0.0f;
}

Tank::Tank() {
    upgradeProgress.reserve(UpgradeData::UpgradeTypeCount);
    // The casts need the enumerators to run from 0 without gaps up to UpgradeTypeCount - 1.
    for (int i = 0; i < UpgradeData::UpgradeTypeCount; ++i)
        upgradeProgress.emplace_back(static_cast<UpgradeData::UpgradeType>(i), 0);
}

UpgradeProgress* Tank::FindProgress(UpgradeData::UpgradeType type) {
    for (auto& entry : upgradeProgress)
        if (entry.upgradeType == type) return &entry;
    return nullptr;
}

const UpgradeProgress* Tank::FindProgress(UpgradeData::UpgradeType type) const {
    // Dropping const is sound because the shared search only reads, and the result becomes const
    // again.
    return const_cast<Tank*>(this)->FindProgress(type);
}

std::int32_t Tank::Level(UpgradeData::UpgradeType type) const {
    const UpgradeProgress* entry = FindProgress(type);
    return entry ? entry->upgradeProgress : 0;
}
