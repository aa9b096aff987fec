#pragma once
// The garage's shop screen: each time it is shown it copies one ShopBlock per tank of the chosen
// side into its grid, in the catalogue's order, and it removes them when it is hidden, so every
// opening shows the record as it is. The optional paging control shows one of `trains` at a time.
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class Object;
}

class SelectTankMenu : public af::Component {
public:
    std::string shopBlock;  // the template copied per tank
    af::Object* grid = nullptr;
    std::vector<af::Object*> trains;  // pages; exactly one is shown
    af::ButtonWidget* next_button = nullptr;
    af::ButtonWidget* prev_button = nullptr;
    int selected_train = 0;

    // The buttons' interactable state keeps the page inside `trains`; a call past an end (a
    // script's, a test's) changes nothing.
    void NextTrain();
    void PrevTrain();

protected:
    void OnEnable() override;
    void OnDisable() override;
};
