#pragma once
// Pages of the mission list: the level buttons stay siblings under one parent (their places are
// their missions' indices) and a page shows `perPage` of them at a time, the rest inactive. The
// page shown on opening is the one with the current mission; the arrows stop at the ends.
#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class Label;
class Object;
}

class MissionPages : public af::Component {
public:
    af::Object* list = nullptr;  // the parent of the level buttons
    af::ButtonWidget* prevButton = nullptr;
    af::ButtonWidget* nextButton = nullptr;
    af::Label* pageLabel = nullptr;  // "2 / 3"
    int perPage = 10;

    int Page() const { return page; }
    int PageCount() const;
    // Shows page `index`, held within the pages.
    void ShowPage(int index);
    void NextPage() { ShowPage(page + 1); }
    void PrevPage() { ShowPage(page - 1); }

protected:
    void OnFirstFrame() override;
    void OnEnable() override;

private:
    int Buttons() const;
    int page = 0;
};
