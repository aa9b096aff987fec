#pragma once
// Tells the player when something the game tried to do failed (progress or a preference that
// could not be written, a handler that broke): one red line across the top of the screen, over
// every scene, for a few seconds of real time, so it shows over a frozen battle too. The game
// goes on; what is in memory stays as it was. Made once per run by the runtime, which hands it
// the engine's error reports; the newest report replaces the one on screen.
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Routine.h"

namespace af {
class Engine;
class Label;
}

class ErrorNotice : public af::Component {
public:
    static constexpr float ShowSeconds = 6;
    static constexpr int SortOrder = 900;  // over the HUD and the popups

    // Builds the notice's canvas, keeps it across scene loads and listens to the engine's reports.
    static ErrorNotice* Create(af::Engine& engine);

    void Show(const std::string& message);
    // The line on screen now; empty when none.
    std::string Shown() const;

private:
    af::Routine HideLater(float seconds);

    af::Handle<af::Label> line;
    af::RoutineHandle hide = 0;
};
