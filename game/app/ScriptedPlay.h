#pragma once
// `armorfall play --script FILE --headless`: the game from its menu without a window, driven
// by a menu script (MenuScript.h) at the scripted frame step, its offline battles recorded as
// the window records them (BattleRecording), and how a script's end is told (the windowed run
// ends the same way).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/app/GameRuntime.h"
#include "game/app/MenuScript.h"
#include "game/app/ScriptRunner.h"

namespace app {

// Runs the steps in a headless game from its menu; returns the process's exit code. The first
// offline battle is recorded into `recordFile` (empty: into replays/ like the others).
int RunScriptHeadless(const std::vector<ScriptStep>& steps, const RuntimeOptions& options, bool autopilot,
                      const std::filesystem::path& script, const std::filesystem::path& recordFile = {});

// Prints how the script ended ("armorfall play: script walk.txt: done" or the failed line and
// why) and returns the exit code: 0 when every step was done, 1 otherwise.
int ReportScript(const ScriptResult& result, const std::filesystem::path& script);

} // namespace app
