/*
 * Passes each engine frame to a ReplayRecorder and writes the finished replay to disk once. The
 * constructor settles the file's name, the frame calls go through until the recorder reports the
 * end, and the destructor writes a battle that never got there. The `written` flag ties these
 * together: once it is set, later frames are ignored and no second write is tried.
 */
#include "game/app/window/BattleRecording.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "game/app/ReplayRecorder.h"
#include "game/battle/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace app {
namespace {

std::filesystem::path NewFile(const std::filesystem::path& folder, const std::string& map) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string safe;
    // Anything but a letter or digit becomes a dash, so a slash in a map's name cannot point into
    // another folder.
    for (char c : map) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    // A name already taken gets "-2" after the time, then "-3", until one is free.
    for (int n = 1;; ++n) {
        const std::string name = std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + "-" + safe +
                                 BattleRecording::Extension;
        if (!std::filesystem::exists(folder / name)) return folder / name;
    }
}

} // namespace

BattleRecording::BattleRecording(GameRuntime& rt, const BattleChoice& choice, const std::string& map,
                                 std::uint64_t seed, ReplayPilot pilot, const std::filesystem::path& assetFolder,
                                 std::filesystem::path f)
    : runtime(rt), file(std::move(f)) {
    recorder = std::make_unique<ReplayRecorder>(runtime, choice, map, seed, pilot, 0, assetFolder);
    if (file.empty()) {
        const std::filesystem::path folder = runtime.Engine().app.persistentDataPath / Folder;
        // With an error code, a folder that cannot be made does not throw out of the constructor.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        file = NewFile(folder, map);
        intoFolder = true;
    }
}

BattleRecording::~BattleRecording() {
    if (!written) Write("stopped");
}

void BattleRecording::BeforeFrame(double dt) {
    if (!written) recorder->BeforeFrame(dt);
}

void BattleRecording::AfterFrame() {
    if (written) return;
    recorder->AfterFrame();
    if (!recorder->Ended()) return;
    // Anything but a clear win, a missing manager included, is written as "lose".
    const GameManager* gm = GameManager::instance(runtime.Engine());
    Write(gm && gm->BattleOutcome() == GameManager::Outcome::Won ? "win" : "lose");
}

void BattleRecording::Write(const std::string& result) {
    // Set before the attempt, so a write that fails is not tried again by the next frame or the
    // destructor.
    written = true;
    try {
        WriteReplayFile(file, recorder->Finish(result));
        af::Log::Info("play: the battle is recorded in " + file.string());
        // Only the shared folder is thinned out; the folder of a file the caller named is left
        // alone.
        if (intoFolder) Prune(file.parent_path(), Kept);
    } catch (const ReplayError& e) {
        af::Log::Error(std::string("play: the battle could not be recorded: ") + e.what());
    }
}

void BattleRecording::Prune(const std::filesystem::path& folder, int keep) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == Extension) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    // The oldest sort first: with 23 files and `keep` 20, indexes 0 to 2 go. With 20 or fewer the
    // condition fails at once.
    for (size_t i = 0; i + keep < files.size(); ++i) std::filesystem::remove(files[i], ec);
}

} // namespace app
