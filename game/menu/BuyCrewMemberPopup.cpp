/*
 * Lets the player page through one crew position's variants, hire one for gold or choose which one
 * serves. OnEnable looks the position up by currentCrewMemberType, so that field must be set
 * before the popup is enabled. From then on setUps points into the record and currentMemberInfo is
 * the page shown; the arrows move it and SetCurrentInfo redraws. Buying and selecting write their
 * flags straight through setUps, and the save follows.
 */
#include "game/menu/BuyCrewMemberPopup.h"

#include <string>

#include "game/data/PlayerData.h"
#include "game/menu/CrewMemberInfo.h"
#include "game/menu/MenuAccess.h"
#include "game/menu/MenuText.h"
#include "game/menu/UpgradeMaster.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

void BuyCrewMemberPopup::OnEnable() {
    currentMemberInfo = 0;
    PlayerData* record = menu::Record(GetEngine());
    crewMember = record ? record->FindCrewMember(currentCrewMemberType) : nullptr;
    setUps = crewMember ? &crewMember->setup : nullptr;

    af::Handle<BuyCrewMemberPopup> self(this);
    auto bind = [self](af::ButtonWidget* button, void (BuyCrewMemberPopup::*action)()) {
        if (!button) return;
        // OnEnable runs again at each opening, so the old handlers go first; otherwise one tap on
        // an arrow would move two pages after the second opening.
        button->onClick.Clear();
        button->onClick.Add([self, action] {
            if (BuyCrewMemberPopup* popup = self.Get()) (popup->*action)();
        });
    };
    bind(rightButton, &BuyCrewMemberPopup::MoveRight);
    bind(leftButton, &BuyCrewMemberPopup::MoveLeft);
    bind(cancelButton, &BuyCrewMemberPopup::ClosePopup);
    bind(buyButton, &BuyCrewMemberPopup::BuyMember);
    bind(selectButton, &BuyCrewMemberPopup::SelectMember);
    // Added after bind, which would have cleared it. Choosing a variant therefore also closes the
    // popup, while hiring leaves it open on the same page.
    if (selectButton) selectButton->onClick.Add([self] {
        if (BuyCrewMemberPopup* popup = self.Get()) popup->ClosePopup();
    });
    bind(closeButton, &BuyCrewMemberPopup::ClosePopup);
    SetCurrentInfo(0);
    if (avatar && crewMember) avatar->sprite = crewMember->avatar;
}

// Redraws the page for index. Callers first bring currentMemberInfo to the same value, because the
// icons are read from it.
void BuyCrewMemberPopup::SetCurrentInfo(int index) {
    if (nameMember) nameMember->SetText(menu::MemberName(currentCrewMemberType));
    const int count = VariantCount();
    if (index < 0 || index >= count) {
        // A position without variants is a data error; nothing can be bought or chosen.
        for (af::ButtonWidget* b : {selectButton, buyButton, leftButton, rightButton}) menu::SetShown(b, false);
        menu::SetShown(price, false);
        return;
    }
    const SetUp& variant = (*setUps)[static_cast<size_t>(index)];
    if (bonusValue1) bonusValue1->SetText(CrewMemberInfo::BonusValue(variant, 0));
    if (bonusValue2) bonusValue2->SetText(CrewMemberInfo::BonusValue(variant, 1));
    menu::SetShown(selectButton, variant.unlock);
    menu::SetShown(buyButton, !variant.unlock);
    menu::SetShown(cancelButton, !variant.unlock);
    menu::SetShown(price, !variant.unlock);
    // The arrows vanish at the ends: with three variants, index 0 shows just the right one, index
    // 1 both and index 2 just the left one.
    menu::SetShown(leftButton, index > 0);
    menu::SetShown(rightButton, index < count - 1);
    SetIcons((*setUps)[static_cast<size_t>(currentMemberInfo)]);
    if (price) price->SetText(std::to_string(variant.price));
    if (variantLabel)
        variantLabel->SetText("Variant " + std::to_string(index + 1) + " of " + std::to_string(count) +
                              (variant.current ? " (in service)" : variant.unlock ? " (hired)" : ""));
}

void BuyCrewMemberPopup::SetIcons(const SetUp& variant) {
    CrewMemberInfo::SetBonusIcons(GetEngine(), variant, bonusIcon1, bonusIcon2);
}

void BuyCrewMemberPopup::MoveLeft() {
    if (currentMemberInfo > 0) --currentMemberInfo;
    SetCurrentInfo(currentMemberInfo);
}

// Without variants the bound is -1, so the index stays 0 and SetCurrentInfo takes its empty
// branch.
void BuyCrewMemberPopup::MoveRight() {
    if (currentMemberInfo < VariantCount() - 1) ++currentMemberInfo;
    SetCurrentInfo(currentMemberInfo);
}

void BuyCrewMemberPopup::BuyMember() {
    PlayerData* record = menu::Record(GetEngine());
    // The range check also covers a null setUps, for which VariantCount() is 0.
    if (!record || currentMemberInfo < 0 || currentMemberInfo >= VariantCount()) return;
    SetUp& variant = (*setUps)[static_cast<size_t>(currentMemberInfo)];
    // Written as a negated >= so that a NaN amount of gold is refused too; a plain < would let it
    // through.
    if (!(record->gold >= static_cast<float>(variant.price))) return;
    record->gold -= static_cast<float>(variant.price);
    menu::RefreshGold(GetEngine());
    variant.unlock = true;
    PutInService();
    // Redraws after the flags have changed, so the hire controls give way to the select button.
    // The save comes last and so covers the gold, the unlock and the service flag together.
    SetCurrentInfo(currentMemberInfo);
    menu::SaveProgress(GetEngine());
}

void BuyCrewMemberPopup::SelectMember() {
    // Only a variant that was bought goes into service (the select button is shown for those).
    if (currentMemberInfo < 0 || currentMemberInfo >= VariantCount() ||
        !(*setUps)[static_cast<size_t>(currentMemberInfo)].unlock)
        return;
    PutInService();
    menu::SaveProgress(GetEngine());
}

void BuyCrewMemberPopup::PutInService() {
    if (currentMemberInfo < 0 || currentMemberInfo >= VariantCount()) return;
    // Clearing every flag before setting one keeps at most one variant of the position in service.
    for (SetUp& variant : *setUps) variant.current = false;
    (*setUps)[static_cast<size_t>(currentMemberInfo)].current = true;
    if (UpgradeMaster* screen = GetEngine().FindFirst<UpgradeMaster>()) screen->UpdateMembersInfo();
}

void BuyCrewMemberPopup::ClosePopup() {
    af::Log::Info("CLOSE POPUP");
    GetObject().SetActive(false);
}
