/*
 * Finds a crew position's member and its variant in service by linear search, giving null when
 * none matches.
 */
#include "TankCrew.h"

TankCrew::TankCrewMember::SetUp* TankCrew::TankCrewMember::CurrentSetUp() {
    for (auto& variant : setup)
        if (variant.current) return &variant;
    return nullptr;
}

const TankCrew::TankCrewMember::SetUp* TankCrew::TankCrewMember::CurrentSetUp() const {
    // The search changes nothing, so the const form can borrow it and return its pointer as const.
    return const_cast<TankCrewMember*>(this)->CurrentSetUp();
}

TankCrew::TankCrewMember* TankCrew::FindMember(TankCrewMember::TankMemberType type) {
    for (auto& member : tankCrewMembers)
        if (member.tankMemberType == type) return &member;
    return nullptr;
}

const TankCrew::TankCrewMember* TankCrew::FindMember(TankCrewMember::TankMemberType type) const {
    return const_cast<TankCrew*>(this)->FindMember(type);
}
