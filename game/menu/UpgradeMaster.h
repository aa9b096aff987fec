#pragma once
// The crew screen: a card per crew position and the selected tank's picture. A tap on a card
// opens the position's popup (BuyCrewMemberPopup). Opened from the garage and the preparation
// screen by the scene's own buttons; it is not one of the hub's standard screens.
#include <vector>

#include "game/data/TankCrew.h"
#include "platform/engine/Component.h"

namespace af {
class ImageView;
}

class BuyCrewMemberPopup;
class CrewMemberInfo;

class UpgradeMaster : public af::Component {
public:
    BuyCrewMemberPopup* crewMemberPopup = nullptr;
    std::vector<CrewMemberInfo*> crewMembers;
    af::ImageView* tankAvatar = nullptr;

    void UpdateMembersInfo();
    void OpenBuyMemberPopup(TankCrew::TankCrewMember::TankMemberType currentCrewMember);

protected:
    void OnFirstFrame() override;
    void OnEnable() override;
};
