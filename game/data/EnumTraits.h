#pragma once
// Name and value range of every stored enumeration. All are numbered 0..count-1, so a stored
// value is valid exactly when it lies in that range; decoders reject anything else.
#include <cstdint>
#include <string_view>

#include "AreaType.h"
#include "GameEnums.h"
#include "Mission.h"
#include "Tank.h"
#include "TankCrew.h"
#include "UpgradeData.h"

template <typename E>
struct EnumTraits;

#define AF_ENUM_TRAITS(Type, Name, Count)                          \
    template <>                                                    \
    struct EnumTraits<Type> {                                      \
        static constexpr std::string_view name = Name;             \
        static constexpr std::int32_t count = Count;               \
    };

AF_ENUM_TRAITS(GameMode, "GameMode", 4)
AF_ENUM_TRAITS(BattleFieldType, "BattleFieldType", 4)
AF_ENUM_TRAITS(AreaType, "Area.AreaType", 3)
AF_ENUM_TRAITS(Tank::AllyType, "Tank.AllyType", 2)
AF_ENUM_TRAITS(UpgradeData::UpgradeType, "UpgradeData.UpgradeType", UpgradeData::UpgradeTypeCount)
AF_ENUM_TRAITS(Mission::DayTime, "Mission.DayTime", 3)
AF_ENUM_TRAITS(Mission::SpawnPoint::AllyType, "Mission.SpawnPoint.AllyType", 2)
AF_ENUM_TRAITS(TankCrew::TankCrewMember::TankMemberType, "TankCrew.TankCrewMember.TankMemberType",
               TankCrew::TankCrewMember::TankMemberTypeCount)
AF_ENUM_TRAITS(TankCrew::Bonus::BonusType, "TankCrew.Bonus.BonusType", 6)

#undef AF_ENUM_TRAITS

template <typename E>
constexpr bool EnumInRange(std::int32_t value) {
    return value >= 0 && value < EnumTraits<E>::count;
}
