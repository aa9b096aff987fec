/*
 * Splits the children of `list` into pages by switching them active or inactive. Both arrows and
 * each enabling end in ShowPage, which clamps the index, then updates the children, the arrows and
 * the label from the same count. A child's place in the list is its mission's index, so reordering
 * the children changes what a page shows.
 */
#include "game/menu/MissionPages.h"

#include <algorithm>
#include <string>

#include "game/menu/MenuManager.h"
#include "platform/engine/Object.h"
#include "platform/ui/ButtonWidget.h"
#include "platform/ui/Label.h"

int MissionPages::Buttons() const {
    if (!list) return 0;
    int count = static_cast<int>(list->Children().size());
    // Buttons past the mission list stay hidden and make no page.
    if (MenuManager* menu = MenuManager::instance(GetEngine()); menu && menu->playerData)
        count = std::min(count, static_cast<int>(menu->playerData->missions.size()));
    return count;
}

int MissionPages::PageCount() const {
    const int per = std::max(perPage, 1);
    // Rounds up: 25 buttons at 10 a page give (25 + 9) / 10 = 3. An empty list still counts as one
    // page.
    return std::max(1, (Buttons() + per - 1) / per);
}

void MissionPages::ShowPage(int index) {
    page = std::clamp(index, 0, PageCount() - 1);
    const int per = std::max(perPage, 1);
    const int buttons = Buttons();
    if (list) {
        const auto children = list->Children();
        // Walks every child, including those past the mission count, so that these are switched
        // off too.
        for (int i = 0; i < static_cast<int>(children.size()); ++i)
            children[static_cast<size_t>(i)]->SetActive(i < buttons && i / per == page);
    }
    if (prevButton) prevButton->interactable = page > 0;
    if (nextButton) nextButton->interactable = page < PageCount() - 1;
    if (pageLabel) pageLabel->SetText(std::to_string(page + 1) + " / " + std::to_string(PageCount()));
}

void MissionPages::OnFirstFrame() {
    // The handlers hold a handle, so a click after this component is gone does nothing.
    af::Handle<MissionPages> self(this);
    if (prevButton) prevButton->onClick.Add([self] {
        if (MissionPages* p = self.Get()) p->PrevPage();
    });
    if (nextButton) nextButton->onClick.Add([self] {
        if (MissionPages* p = self.Get()) p->NextPage();
    });
}

void MissionPages::OnEnable() {
    int current = 0;
    if (MenuManager* menu = MenuManager::instance(GetEngine()); menu && menu->playerData)
        current = std::max(menu->playerData->currentMission, 0);
    // With 10 a page, mission 12 opens page 1, labelled "2".
    ShowPage(current / std::max(perPage, 1));
}
