/*
 * Connects the crew cards to one shared popup. On the first frame each card is initialised and its
 * button, if it has one, gets a callback carrying the card's crew type.
 */
#include "game/menu/UpgradeMaster.h"

#include "game/menu/BuyCrewMemberPopup.h"
#include "game/menu/CrewMemberInfo.h"
#include "game/menu/MenuAccess.h"
#include "game/data/PlayerData.h"
#include "platform/engine/Object.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"

void UpgradeMaster::OnFirstFrame() {
    af::Handle<UpgradeMaster> self(this);
    for (CrewMemberInfo* card : crewMembers) {
        if (!card) continue;
        card->Init();
        if (auto* button = card->GetObject().GetComponent<af::ButtonWidget>()) {
            const auto type = card->tankMemberType;
            button->onClick.Add([self, type] {
                if (UpgradeMaster* screen = self.Get()) screen->OpenBuyMemberPopup(type);
            });
        }
    }
}

void UpgradeMaster::OnEnable() {
    const PlayerData* record = menu::Record(GetEngine());
    if (tankAvatar && record && record->currentPlayerTank) tankAvatar->sprite = record->currentPlayerTank->tankSprite;
}

// Repeats the cards' Init without the click wiring above, so calling it again adds no second
// callback here.
void UpgradeMaster::UpdateMembersInfo() {
    for (CrewMemberInfo* card : crewMembers)
        if (card) card->Init();
}

void UpgradeMaster::OpenBuyMemberPopup(TankCrew::TankCrewMember::TankMemberType currentCrewMember) {
    if (!crewMemberPopup) return;
    // Written before the popup is activated, so it already holds the right position when it is
    // enabled.
    crewMemberPopup->currentCrewMemberType = currentCrewMember;
    crewMemberPopup->GetObject().SetActive(true);
}
