#pragma once
// A crew card: the position's variant in service with the icons and values of its first two
// bonuses, or the empty state (a plus sign, or the card at half opacity) when the position has
// none. Used on the crew screen, where a tap opens the position's popup, and on the
// preparation screen. Init() reads the record; whoever shows the card calls it.
#include <optional>
#include <string>

#include "game/data/TankCrew.h"
#include "platform/engine/Component.h"

namespace af {
class Engine;
class ImageView;
class Label;
}

class CrewMemberInfo : public af::Component {
public:
    using MemberType = TankCrew::TankCrewMember::TankMemberType;
    using BonusType = TankCrew::Bonus::BonusType;

    MemberType tankMemberType = MemberType::Commander;
    af::ImageView* iconBonus1 = nullptr;
    af::ImageView* iconBonus2 = nullptr;
    af::Label* valueBonus1 = nullptr;
    af::Label* valueBonus2 = nullptr;
    af::ImageView* plus = nullptr;  // optional

    void Init();

    // The index into the hub's bonus icons for a bonus type: Armor 0, Speed 1, Damage 2,
    // Reload 3, DetectRadius 4, Heal 4 (the detection icon); a type outside those takes the
    // previous bonus's icon (none for the first).
    static std::optional<int> IconIndex(BonusType type, std::optional<int> previous);
    // Puts the icons of a variant's first two bonuses on two images (an image without an icon
    // shows nothing).
    static void SetBonusIcons(const af::Engine& engine, const TankCrew::TankCrewMember::SetUp& variant,
                              af::ImageView* first, af::ImageView* second);
    // The value label of bonus `index` of a variant: "+5"; empty when it has no such bonus.
    static std::string BonusValue(const TankCrew::TankCrewMember::SetUp& variant, size_t index);

private:
    void ShowBonuses(bool shown);
};
