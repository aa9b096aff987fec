/*
 * Reloads the running scene by handing the engine its own name.
 */
#include "game/battle/RestartBtn.h"

#include <string>

#include "platform/engine/Engine.h"

void RestartBtn::RestartScene() {
    af::Engine& engine = GetEngine();
    const std::string name = engine.SceneName();
    engine.LoadScene(name);
}
