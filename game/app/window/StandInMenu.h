#pragma once
// Until the game's own menu scene exists, the battle's "Menu" buttons and Escape on a result
// popup lead here: a plain screen that offers another battle like the last one or quitting.
// Registered as the "Menu" scene only when nothing else has that name.
#include <functional>

namespace af {
class Engine;
}

namespace app {

struct StandInMenuActions {
    std::function<void()> play;  // another battle; asked for from a button, started between frames
    std::function<void()> quit;
};

// True when it registered the scene (no "Menu" scene existed).
bool RegisterStandInMenu(af::Engine& engine, StandInMenuActions actions);

} // namespace app
