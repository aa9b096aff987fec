/*
 * Runs a menu script against a game without a window and turns the outcome into an exit code.
 * RunScriptHeadless makes the runtime, the recording and the host, lets ScriptRunner play the
 * steps, then reports and closes the recording before the game quits. HeadlessHost is the link:
 * each frame the runner asks for passes through it to the engine, wrapped in the recording's
 * calls.
 */
#include "game/app/ScriptedPlay.h"

#include <cstdio>
#include <iostream>

#include "game/app/BattleRecording.h"
#include "platform/engine/Engine.h"

namespace app {
namespace {

class HeadlessHost : public ScriptHost {
public:
    HeadlessHost(GameRuntime& runtime, BattleRecording& recording) : runtime(runtime), recording(recording) {}
    af::Engine& Engine() override { return runtime.Engine(); }
    void Frame() override {
        // Recorder and engine must get the same length, or the replay would not repeat the frame
        // that was run.
        recording.BeforeFrame(ScriptedFrameTime);
        runtime.Engine().Frame(ScriptedFrameTime);
        recording.AfterFrame();
    }
    bool Draws() const override { return false; }
    bool Screenshot(const std::string&, std::string* why) override {
        if (why) *why = "nothing is drawn without a window";
        return false;
    }

private:
    GameRuntime& runtime;
    BattleRecording& recording;
};

} // namespace

int ReportScript(const ScriptResult& result, const std::filesystem::path& script) {
    if (!result.ok) {
        std::fprintf(stderr, "armorfall play: script %s, line %d: %s\n", script.string().c_str(), result.line,
                     result.message.c_str());
        return 1;
    }
    std::string note;
    // One refusal gives " (1 screenshot refused: no window)", two give "2 screenshots"; with none
    // the note stays empty.
    if (result.refusedScreenshots > 0)
        note = " (" + std::to_string(result.refusedScreenshots) + " screenshot" +
               (result.refusedScreenshots == 1 ? "" : "s") + " refused: no window)";
    std::fprintf(stderr, "armorfall play: script %s: every step done%s\n", script.string().c_str(), note.c_str());
    return 0;
}

int RunScriptHeadless(const std::vector<ScriptStep>& steps, const RuntimeOptions& options, bool autopilot,
                      const std::filesystem::path& script, const std::filesystem::path& recordFile) {
    RuntimeOptions o = options;
    // Overrides whatever the caller's options held, to agree with the step HeadlessHost uses.
    o.fixedFrameTime = ScriptedFrameTime;
    // Declared before the recording and the host, which refer to it, so it is destroyed after
    // them.
    std::unique_ptr<GameRuntime> runtime;
    try {
        runtime = std::make_unique<GameRuntime>(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "armorfall play: %s\n", e.what());
        return 1;
    }
    BattleRecording recording(*runtime, RecordingOptions{.seed = o.seed,
                                                         .pilot = autopilot ? ReplayPilot::Autopilot : ReplayPilot::Player,
                                                         .assetFolder = o.assetFolder,
                                                         .firstFile = recordFile});
    runtime->OpenMenu();
    HeadlessHost host(*runtime, recording);
    host.Frame();  // the menu is built at the end of the first frame
    ScriptRunner runner(host, &std::cerr);
    runner.SetAutopilot(autopilot);
    const ScriptResult result = runner.Run(steps);
    // Takes the script's exit code and returns the final one. It comes before Quit, while the game
    // is still up.
    const int code = FinishRecording(recording, ReportScript(result, script), "armorfall play");
    runtime->Quit();
    return code;
}

} // namespace app
