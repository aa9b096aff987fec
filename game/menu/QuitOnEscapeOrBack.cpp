/*
 * Polls the Pause button each frame and, on a press, consumes it before asking the engine to quit.
 */
#include "game/menu/QuitOnEscapeOrBack.h"

#include "platform/engine/Engine.h"
#include "platform/input/InputSystem.h"

void QuitOnEscapeOrBack::OnFrame() {
    af::InputSystem* input = GetEngine().Service<af::InputSystem>();
    if (!input || !input->Actions().WasPressed(af::DriveButton::Pause)) return;
    input->Actions().Consume(af::DriveButton::Pause);
    GetEngine().Quit();
}
