/*
 * Turns record values into what the garage's screens show: number strings, bar fractions, captions
 * and object names. The functions keep no state and build on each other: PlusText on NumberText,
 * BarFill on FullBarValue, MemberKey on MemberName. A type outside the known ones gives 0 or an
 * empty string instead of failing.
 */
#include "game/menu/MenuText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "game/data/EnumTraits.h"

namespace menu {

std::string NumberText(float value) {
    if (!std::isfinite(value)) return "0";
    // Negative zero compares equal to zero, so this assignment drops its sign before to_chars can
    // write it.
    if (value == 0) value = 0;  // no "-0"
    // The largest floats take 39 digits in fixed form and the smallest about 50 characters, so 64
    // is enough.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

std::string PlusText(float value) { return "+" + NumberText(value); }

float FullBarValue(UpgradeData::UpgradeType type) {
    switch (type) {
    case UpgradeData::UpgradeType::armor: return 650;
    case UpgradeData::UpgradeType::speed: return 70;
    case UpgradeData::UpgradeType::damage: return 320;
    case UpgradeData::UpgradeType::reload: return 3.5f;
    case UpgradeData::UpgradeType::detectRadius: return 140;
    }
    return 0;
}

float BarFill(const PlayerData& record, const Tank& tank, UpgradeData::UpgradeType type) {
    const float full = FullBarValue(type);
    if (full <= 0) return 0;
    // Not clamped here: an armor of 325 gives 325 / 650 = 0.5, while 780 gives 1.2.
    return record.CharacteristicValue(tank, type) / full;
}

const char* CharacteristicName(UpgradeData::UpgradeType type) {
    switch (type) {
    case UpgradeData::UpgradeType::armor: return "ARMOR";
    case UpgradeData::UpgradeType::speed: return "SPEED";
    case UpgradeData::UpgradeType::damage: return "DAMAGE";
    case UpgradeData::UpgradeType::reload: return "RELOAD";
    case UpgradeData::UpgradeType::detectRadius: return "RADAR";
    }
    return "";
}

std::string CharacteristicKey(UpgradeData::UpgradeType type) { return EnumName(type); }

const char* MemberName(MemberType type) {
    switch (type) {
    case MemberType::Commander: return "COMMANDER";
    case MemberType::Mechanic: return "DRIVER";
    case MemberType::Reloader: return "LOADER";
    case MemberType::Gunner: return "GUN POINTER";
    }
    return "";
}

std::string MemberKey(MemberType type) {
    std::string name = MemberName(type);
    // Starting at 1 keeps the first capital, so "GUN POINTER" becomes "Gun pointer"; an empty name
    // skips the loop.
    for (size_t i = 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

std::string KeyedName(const char* block, const std::string& key) { return std::string(block) + ":" + key; }

std::int32_t SaturatedPrice(std::int64_t base, std::int64_t step, std::int64_t count) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Each factor is a 32-bit value, so the product fits in 64 bits.
    const std::int64_t wide = base + step * count;
    // Clamping comes before the narrowing cast: 2000000000 + 500000000 * 1 is held at 2147483647
    // instead of wrapping.
    return static_cast<std::int32_t>(std::clamp(wide, lo, hi));
}

} // namespace menu
