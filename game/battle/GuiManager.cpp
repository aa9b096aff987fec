#include "game/battle/GuiManager.h"

#include <functional>

#include "game/battle/GameManager.h"
#include "platform/ui/ButtonWidget.h"

namespace {

// Looked up at the tap, not at binding time: the buttons outlive nothing, but the hub of a
// scene is the one the tap lands in.
void Bind(af::ButtonWidget* button, std::function<void(GameManager&)> action) {
    if (!button) return;
    af::Engine* engine = &button->GetEngine();
    button->onClick.Add([engine, action = std::move(action)] {
        if (GameManager* hub = GameManager::instance(*engine)) action(*hub);
    });
}

} // namespace

void GuiManager::OnFirstFrame() {
    Bind(menuButton, [](GameManager& hub) { hub.ToMenu(); });
    Bind(menuButtonLose, [](GameManager& hub) { hub.ToMenu(); });
    Bind(menuButtonPause, [](GameManager& hub) { hub.ToMenu(); });
    Bind(nextButton, [](GameManager& hub) { hub.NextMission(); });
    Bind(tryAgainButton, [](GameManager& hub) { hub.Restart(); });
    Bind(pauseButton, [](GameManager& hub) { hub.Pause(); });
    PopupPanel* pause = pausePopup;
    Bind(resumeButtonPause, [pause](GameManager& hub) { hub.ResumeGame(pause); });
}
