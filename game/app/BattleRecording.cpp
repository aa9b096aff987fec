/*
 * Follows the engine's scene events to record battles into replay files. SceneBuilding picks the
 * file and creates a ReplayRecorder, BeforeFrame and AfterFrame feed it, and the battle is closed
 * by its outcome, the end of its scene, Close or the destructor. All of these end in Write, which
 * takes the recorder away, so a battle is written at most once and a non-null `recorder` means one
 * is under way.
 */
#include "game/app/BattleRecording.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "game/app/ReplayRecorder.h"
#include "game/battle/GameManager.h"
#include "platform/engine/Log.h"

namespace app {
namespace {

// Puts the local time first in the name so that sorting by name follows time. If the name is
// taken, a counter from 2 goes between the time and the map until a free one is found.
std::filesystem::path NewFile(const std::filesystem::path& folder, const std::string& map) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string safe;
    // Anything but a letter or digit becomes '-', so a map name cannot bring a path separator into
    // the file name.
    for (char c : map) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    for (int n = 1;; ++n) {
        const std::string name = std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + "-" + safe +
                                 BattleRecording::Extension;
        if (!std::filesystem::exists(folder / name)) return folder / name;
    }
}

} // namespace

// The engine gets a pointer to this object and `runtime` is kept by reference, so the runtime must
// outlive the recording.
BattleRecording::BattleRecording(GameRuntime& rt, RecordingOptions o) : runtime(rt), options(std::move(o)) {
    runtime.Engine().AddSystem(this);
}

BattleRecording::~BattleRecording() {
    runtime.Engine().RemoveSystem(this);
    if (recorder) Write("stopped");
}

void BattleRecording::SceneBuilding(af::Engine&) {
    if (!runtime.OfflineBattleScene()) return;
    if (recorder) Write("stopped");  // its scene's end went unseen; nothing should get here
    // Only offline battles get this far, so other scenes do not use up the place of the first
    // battle.
    const bool first = battles++ == 0;
    if (!first && !options.later) return;
    intoFolder = !first || options.firstFile.empty();
    if (intoFolder) {
        const std::filesystem::path folder = runtime.Engine().app.persistentDataPath / Folder;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        file = NewFile(folder, runtime.Engine().SceneName());
    } else {
        file = options.firstFile;
    }
    recorder = std::make_unique<ReplayRecorder>(runtime, options.seed, options.pilot, options.timeLimit,
                                                options.assetFolder);
}

void BattleRecording::SceneEnding(af::Engine&) {
    // Left before its outcome: the battle as it stands, before its objects go.
    if (!recorder) return;
    // Has to come before Write, which moves the recorder out of the member.
    recorder->Stop();
    Write("stopped");
}

void BattleRecording::BeforeFrame(double dt) {
    if (recorder) recorder->BeforeFrame(dt);
}

void BattleRecording::AfterFrame() {
    if (!recorder) return;
    recorder->AfterFrame();
    if (!recorder->Ended()) return;
    const GameManager* gm = GameManager::instance(runtime.Engine());
    // Any outcome but Won is written as "lose", as is a missing GameManager.
    Write(gm && gm->BattleOutcome() == GameManager::Outcome::Won ? "win" : "lose");
}

void BattleRecording::Close(const std::string& result) {
    if (recorder) Write(result);
    if (!firstFileError.empty()) throw ReplayError(firstFileError);
}

void BattleRecording::Write(const std::string& result) {
    // Emptied before the file is attempted, so a failed write is not tried again and the next
    // battle can start afresh.
    const std::unique_ptr<ReplayRecorder> done = std::move(recorder);
    try {
        WriteReplayFile(file, done->Finish(result));
        written.push_back(file);
        af::Log::Info("the battle is recorded in " + file.string());
        // Only the replays folder is pruned; the folder of a file the caller named is left alone.
        if (intoFolder) Prune(file.parent_path(), Kept);
    } catch (const ReplayError& e) {
        // Kept for Close to throw later. For the other battles a failure is only logged.
        if (!intoFolder) firstFileError = e.what();
        af::Log::Error(std::string("the battle could not be recorded: ") + e.what());
    }
}

int FinishRecording(BattleRecording& recording, int code, const std::string& who) {
    try {
        recording.Close("stopped");
    } catch (const ReplayError& e) {
        std::fprintf(stderr, "%s: the first battle could not be recorded: %s\n", who.c_str(), e.what());
        return 1;
    }
    const std::filesystem::path& asked = recording.FirstFile();
    const auto& files = recording.Files();
    // Write stores the path exactly as it was given, so plain equality finds it. Finding none here
    // means no battle was written to it, and the exit code stays as it was.
    if (!asked.empty() && std::find(files.begin(), files.end(), asked) == files.end())
        std::fprintf(stderr, "%s: no battle of the missions or the battlefield was played; nothing was recorded into %s\n",
                     who.c_str(), asked.string().c_str());
    return code;
}

void BattleRecording::Prune(const std::filesystem::path& folder, int keep) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == Extension) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // With 22 files and `keep` 20, indices 0 and 1 go, the two that sort first. Adding `keep`
    // instead of subtracting it avoids unsigned wraparound when there are fewer files than that.
    for (size_t i = 0; i + keep < files.size(); ++i) std::filesystem::remove(files[i], ec);
}

} // namespace app
