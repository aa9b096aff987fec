#pragma once
// The popup of one crew position: pages through the position's variants (left and right), shows
// each one's bonuses and price, buys a variant (gold from the record, saved at once) or puts a
// bought one into service. Every opening re-reads the record and starts at the first variant.
#include <vector>

#include "game/data/TankCrew.h"
#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class ImageView;
class Label;
}

class BuyCrewMemberPopup : public af::Component {
public:
    using MemberType = TankCrew::TankCrewMember::TankMemberType;
    using SetUp = TankCrew::TankCrewMember::SetUp;

    MemberType currentCrewMemberType = MemberType::Commander;
    TankCrew::TankCrewMember* crewMember = nullptr;
    std::vector<SetUp>* setUps = nullptr;  // the record's own array
    int currentMemberInfo = 0;
    af::ButtonWidget* leftButton = nullptr;
    af::ButtonWidget* rightButton = nullptr;
    af::ButtonWidget* buyButton = nullptr;
    af::ButtonWidget* cancelButton = nullptr;
    af::ButtonWidget* selectButton = nullptr;
    af::Label* price = nullptr;
    af::Label* nameMember = nullptr;
    af::ImageView* bonusIcon1 = nullptr;
    af::ImageView* bonusIcon2 = nullptr;
    af::Label* bonusValue1 = nullptr;
    af::Label* bonusValue2 = nullptr;
    af::ImageView* avatar = nullptr;
    // The scene's own: "Variant 2 of 3" and a close button that is always there.
    af::Label* variantLabel = nullptr;
    af::ButtonWidget* closeButton = nullptr;

    void BuyMember();
    // Puts the variant shown into service and saves, so the choice survives a reload of the save.
    void SelectMember();
    void ClosePopup();
    void MoveLeft();
    void MoveRight();
    void SetCurrentInfo(int index);
    void SetIcons(const SetUp& variant);

protected:
    void OnEnable() override;

private:
    int VariantCount() const { return setUps ? static_cast<int>(setUps->size()) : 0; }
    // SelectMember without the save (a purchase saves once, after it).
    void PutInService();
};
