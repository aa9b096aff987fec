#pragma once
// The multiplayer waiting screen's labels: the connection state, the two teams' counts of the
// room ("Team 1: 3/8"), the countdown, and where the relay is (the one this game hosts, or why
// none can be reached). Its Back button leaves: disconnects and goes back to the menu. The
// connector refreshes the team labels; the matchmaker writes the countdown.
#include "platform/engine/Component.h"

namespace af {
class ButtonWidget;
class Label;
}

class MultiplayerScreen : public af::Component {
public:
    af::Label* connectionStateInfo = nullptr;
    af::Label* teamAlliesAmount = nullptr;   // side AntiNazy
    af::Label* teamGermanyAmount = nullptr;  // side Nazy
    af::Label* prepareTimer = nullptr;
    af::Label* relayInfo = nullptr;          // where the relay is, or why it cannot be reached
    af::ButtonWidget* backButton = nullptr;

    void UpdateLabels();
    // Leaves the room and the relay and loads the menu (quits when the run has no menu).
    void Back();

protected:
    void OnFirstFrame() override;
    void OnFrame() override;
};
