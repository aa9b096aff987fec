#pragma once
// Records the offline battles of a run — the window's, a headless menu script's, the sim's one
// battle — however each was started (a battle option, the menu's battle button, a result
// popup's Next or Try again): an engine system that starts a recording whenever the scene of a
// missions or battlefield battle begins to be built (the tutorial is a lesson, not a battle to
// watch again), and writes it on the frame the battle gets its outcome, or, when its scene goes
// first (the pause popup's Menu, a restart) or the run ends, as it stood, with the result
// "stopped". The first battle goes into the file given (`--record`), the later ones, when asked
// for, into the data folder's replays/ (the newest Kept are kept). Whoever runs the frames tells
// it about each one (BeforeFrame, AfterFrame).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/app/GameRuntime.h"
#include "game/app/ReplayFile.h"
#include "platform/engine/Engine.h"

namespace app {

class ReplayRecorder;

struct RecordingOptions {
    std::uint64_t seed = 0;  // the runtime's
    ReplayPilot pilot = ReplayPilot::Player;
    double timeLimit = 0;    // simulated seconds; 0: none
    std::filesystem::path assetFolder;
    // The first battle's file; empty: it goes into replays/ like the others.
    std::filesystem::path firstFile;
    // The battles after the first are recorded too (into replays/); false: only the first.
    bool later = true;
};

class BattleRecording : public af::EngineSystem {
public:
    static constexpr int Kept = 20;
    static constexpr const char* Folder = "replays";
    static constexpr const char* Extension = ".afreplay";

    BattleRecording(GameRuntime& runtime, RecordingOptions options);
    // A battle still being recorded is written as it stands.
    ~BattleRecording() override;
    BattleRecording(const BattleRecording&) = delete;
    BattleRecording& operator=(const BattleRecording&) = delete;

    void BeforeFrame(double dt);
    void AfterFrame();
    // Writes the battle being recorded, if any, with `result` (the sim's "timeout"); throws
    // ReplayError when the first battle's file (RecordingOptions::firstFile) could not be
    // written, now or before.
    void Close(const std::string& result);
    const std::filesystem::path& FirstFile() const { return options.firstFile; }

    // A battle is being recorded now.
    bool Recording() const { return recorder != nullptr; }
    // The file of the battle being recorded, else of the last one (empty before the first).
    const std::filesystem::path& File() const { return file; }
    // Every recording written so far, in order.
    const std::vector<std::filesystem::path>& Files() const { return written; }
    // Why the first battle's file (RecordingOptions::firstFile) could not be written; empty when
    // it was, or is still to be.
    const std::string& FirstFileError() const { return firstFileError; }

    // Deletes all but the newest `keep` recordings of `folder` (by name, which starts with the
    // time they were made).
    static void Prune(const std::filesystem::path& folder, int keep);

    void SceneEnding(af::Engine& engine) override;
    void SceneBuilding(af::Engine& engine) override;

private:
    void Write(const std::string& result);

    GameRuntime& runtime;
    RecordingOptions options;
    std::unique_ptr<ReplayRecorder> recorder;  // the battle being recorded
    std::filesystem::path file;
    bool intoFolder = false;
    int battles = 0;  // battles begun since the start
    std::vector<std::filesystem::path> written;
    std::string firstFileError;
};

// The end of a run that records (`play`, a menu script): writes a battle still being recorded as
// it stands and, when the first battle's file was asked for (`--record FILE`) but not written,
// says why on stderr after `who` (no offline battle was played, or the file could not be
// written). Returns `code`, or 1 when the file could not be written.
int FinishRecording(BattleRecording& recording, int code, const std::string& who);

} // namespace app
