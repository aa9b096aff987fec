/*
 * Fills a crew card from the player's record and supplies the bonus icons and texts that the hire
 * popup uses as well. Init finds the variant in service for tankMemberType and shows either its
 * bonuses or the empty state. It can run again after a change, since each branch undoes what the
 * other one set.
 */
#include "game/menu/CrewMemberInfo.h"

#include "game/menu/MenuAccess.h"
#include "game/menu/MenuManager.h"
#include "game/menu/MenuText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::optional<int> CrewMemberInfo::IconIndex(BonusType type, std::optional<int> previous) {
    switch (type) {
    case BonusType::Armor: return 0;
    case BonusType::Speed: return 1;
    case BonusType::Damage: return 2;
    case BonusType::Reload: return 3;
    case BonusType::DetectRadius:
    case BonusType::Heal: return 4;
    }
    return previous;
}

void CrewMemberInfo::SetBonusIcons(const af::Engine& engine, const TankCrew::TankCrewMember::SetUp& variant,
                                   af::ImageView* first, af::ImageView* second) {
    const MenuManager* hub = MenuManager::instance(engine);
    std::optional<int> icon;
    af::ImageView* images[] = {first, second};
    for (size_t i = 0; i < 2; ++i) {
        // Worked out even when the image is null, because the second bonus may fall back on the
        // first one's icon: Speed followed by an unlisted type gives index 1 twice.
        if (i < variant.bonus.size()) icon = IconIndex(variant.bonus[i].bonusType, icon);
        af::ImageView* image = images[i];
        if (!image) continue;
        // An icon needs a bonus in this slot, a resolved index, a hub and an entry in its list. If
        // one is missing, the sprite is cleared and the image disabled, so a previous variant's
        // icon does not linger.
        const bool known = i < variant.bonus.size() && icon && hub && *icon < static_cast<int>(hub->bonusIcons.size());
        image->sprite = known ? hub->bonusIcons[static_cast<size_t>(*icon)] : "";
        image->SetEnabled(known);
    }
}

std::string CrewMemberInfo::BonusValue(const TankCrew::TankCrewMember::SetUp& variant, size_t index) {
    return index < variant.bonus.size() ? menu::PlusText(variant.bonus[index].bonusValue) : "";
}

void CrewMemberInfo::ShowBonuses(bool shown) {
    menu::SetShown(iconBonus1, shown);
    menu::SetShown(iconBonus2, shown);
    menu::SetShown(valueBonus1, shown);
    menu::SetShown(valueBonus2, shown);
}

void CrewMemberInfo::Init() {
    const PlayerData* record = menu::Record(GetEngine());
    const TankCrew::TankCrewMember* member = record ? record->FindCrewMember(tankMemberType) : nullptr;
    const TankCrew::TankCrewMember::SetUp* current = member ? member->CurrentSetUp() : nullptr;
    af::Log::Info(std::string("crew card: ") + menu::MemberName(tankMemberType));
    auto* group = GetObject().GetComponent<af::FadeGroup>();
    // The fade group is the fallback for cards without a plus sign, so it is added just for those,
    // and once.
    if (!plus && !group) group = GetObject().AddComponent<af::FadeGroup>();
    if (current) {
        if (plus)
            menu::SetShown(plus, false);
        else if (group)
            group->SetAlpha(1);
        ShowBonuses(true);
        if (valueBonus1) valueBonus1->SetText(BonusValue(*current, 0));
        if (valueBonus2) valueBonus2->SetText(BonusValue(*current, 1));
        SetBonusIcons(GetEngine(), *current, iconBonus1, iconBonus2);
        return;
    }
    if (plus)
        menu::SetShown(plus, true);
    else if (group)
        group->SetAlpha(0.5f);
    ShowBonuses(false);
}
