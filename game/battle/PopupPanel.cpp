/*
 * Shows or hides a popup by switching its object, setting the next and restart buttons afresh at
 * each opening.
 */
#include "game/battle/PopupPanel.h"

#include "platform/engine/Object.h"
#include "platform/ui/ButtonWidget.h"

void PopupPanel::Open(bool isNext, bool isRestart) {
    GetObject().SetActive(true);
    if (buttonNext) buttonNext->GetObject().SetActive(isNext);
    if (buttonRestart) buttonRestart->GetObject().SetActive(isRestart);
}

void PopupPanel::Close() {
    GetObject().SetActive(false);
}
