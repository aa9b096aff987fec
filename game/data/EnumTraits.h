#pragma once
// The one table of every stored enumeration: the type name the save file writes, and the names
// the catalogue and `profile show` use for its values, in value order. All are numbered
// 0..count-1 and the count is the length of the name list, so a stored value is valid exactly
// when it lies in that range; decoders reject anything else.
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "AreaType.h"
#include "GameEnums.h"
#include "Mission.h"
#include "Tank.h"
#include "TankCrew.h"
#include "UpgradeData.h"

template <typename E>
struct EnumTraits;

#define AF_ENUM_TRAITS(Type, Name, ...)                                            \
    template <>                                                                    \
    struct EnumTraits<Type> {                                                      \
        static constexpr std::string_view name = Name;                             \
        static constexpr std::string_view names[] = {__VA_ARGS__};                 \
        static constexpr std::int32_t count = static_cast<std::int32_t>(std::size(names)); \
    };

AF_ENUM_TRAITS(GameMode, "GameMode", "Tutorial", "Missions", "Battlefield", "Multiplayer")
AF_ENUM_TRAITS(BattleFieldType, "BattleFieldType", "One", "Two", "Three", "Four")
AF_ENUM_TRAITS(AreaType, "Area.AreaType", "Area_1", "Area_2", "Area_3")
AF_ENUM_TRAITS(Tank::AllyType, "Tank.AllyType", "AntiNazy", "Nazy")
AF_ENUM_TRAITS(UpgradeData::UpgradeType, "UpgradeData.UpgradeType", "armor", "speed", "damage", "reload",
               "detectRadius")
AF_ENUM_TRAITS(Mission::DayTime, "Mission.DayTime", "Day", "Night", "Nasty")
AF_ENUM_TRAITS(Mission::SpawnPoint::AllyType, "Mission.SpawnPoint.AllyType", "Ally", "Enemies")
AF_ENUM_TRAITS(TankCrew::TankCrewMember::TankMemberType, "TankCrew.TankCrewMember.TankMemberType", "Commander",
               "Mechanic", "Reloader", "Gunner")
AF_ENUM_TRAITS(TankCrew::Bonus::BonusType, "TankCrew.Bonus.BonusType", "Armor", "Speed", "Damage", "Reload",
               "DetectRadius", "Heal")

#undef AF_ENUM_TRAITS

// The records keep their own counts (a new tank gets one entry per upgrade type) without this
// header; they must agree with the table.
static_assert(EnumTraits<UpgradeData::UpgradeType>::count == UpgradeData::UpgradeTypeCount);
static_assert(EnumTraits<TankCrew::TankCrewMember::TankMemberType>::count ==
              TankCrew::TankCrewMember::TankMemberTypeCount);

template <typename E>
constexpr bool EnumInRange(std::int32_t value) {
    return value >= 0 && value < EnumTraits<E>::count;
}

// The value's name, or "value N" for one outside the enumeration.
template <typename E>
std::string EnumName(E value) {
    const auto v = static_cast<std::int32_t>(value);
    if (EnumInRange<E>(v)) return std::string(EnumTraits<E>::names[v]);
    return "value " + std::to_string(v);
}
