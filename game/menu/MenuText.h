#pragma once
// What the garage's screens write and how they measure: numbers in the menu's general form, the
// crew positions' names, the characteristics' names and the fixed scales of their bars, and the
// keys that name repeated blocks for scripts ("ShopBlock:Panzer IV", "CrewMemberInfo:Driver").
#include <cstdint>
#include <string>

#include "game/data/PlayerData.h"

namespace menu {

// A number as the menu shows gold, prices and bonuses: the shortest decimal form that reads
// back as the same float, never with an exponent, whole values without a decimal point
// ("0", "1500", "1000000", "0.5", "-0.1").
std::string NumberText(float value);
// "+" followed by NumberText (a negative value keeps its own sign: "+-0.1").
std::string PlusText(float value);

// The value that fills a characteristic's bar completely; 0 for a type outside the five.
float FullBarValue(UpgradeData::UpgradeType type);
// Base value plus step times level, divided by the full-bar value (the image clamps it to
// 0..1); 0 for a type outside the five.
float BarFill(const PlayerData& record, const Tank& tank, UpgradeData::UpgradeType type);
// "ARMOR", "SPEED", "DAMAGE", "RELOAD", "RADAR".
const char* CharacteristicName(UpgradeData::UpgradeType type);
// The type's name in the record ("armor", "detectRadius"): the key of an upgrade row.
std::string CharacteristicKey(UpgradeData::UpgradeType type);

using MemberType = TankCrew::TankCrewMember::TankMemberType;
// The name a crew position is shown under: "COMMANDER", "DRIVER", "LOADER", "GUN POINTER".
const char* MemberName(MemberType type);
// The same in a script's words, the key of its card: "Commander", "Driver", "Loader", "Gun pointer".
std::string MemberKey(MemberType type);

// Object names of the repeated blocks.
std::string KeyedName(const char* block, const std::string& key);

// The price of a step or a set that cannot overflow a 32-bit int: `base + step * count`
// computed wide and held at the int's limits.
std::int32_t SaturatedPrice(std::int64_t base, std::int64_t step, std::int64_t count);

} // namespace menu
