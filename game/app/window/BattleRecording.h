#pragma once
// The window's recording of the battle being played: every battle goes into the data folder's
// replays/ (the newest Kept are kept), or the first one into the file `play --record` named.
// The play session makes one right after the battle starts and tells it about every engine
// frame; the file is written on the frame the battle ends, or, for a battle left before its end
// (another battle, the window closed), when the recording goes, with the result "stopped".
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "game/app/GameRuntime.h"
#include "game/app/ReplayFile.h"

namespace app {

class ReplayRecorder;

class BattleRecording {
public:
    static constexpr int Kept = 20;
    static constexpr const char* Folder = "replays";
    static constexpr const char* Extension = ".afreplay";

    // `file` empty: a new file in the data folder's replays/.
    BattleRecording(GameRuntime& runtime, const BattleChoice& choice, const std::string& map, std::uint64_t seed,
                    ReplayPilot pilot, const std::filesystem::path& assetFolder, std::filesystem::path file);
    ~BattleRecording();
    BattleRecording(const BattleRecording&) = delete;
    BattleRecording& operator=(const BattleRecording&) = delete;

    void BeforeFrame(double dt);
    void AfterFrame();
    // Where it is (or will be) written.
    const std::filesystem::path& File() const { return file; }
    bool Written() const { return written; }

    // Deletes all but the newest `keep` recordings of `folder` (by name, which starts with the
    // time they were made).
    static void Prune(const std::filesystem::path& folder, int keep);

private:
    void Write(const std::string& result);

    GameRuntime& runtime;
    std::unique_ptr<ReplayRecorder> recorder;
    std::filesystem::path file;
    bool intoFolder = false;
    bool written = false;
};

} // namespace app
