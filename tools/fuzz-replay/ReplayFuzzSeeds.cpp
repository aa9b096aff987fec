// Writes a few sound replays (and the bodies of them) into a folder, as the fuzzer's start.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/app/ReplayFile.h"

// Builds three replays of 0, 1 and 12 steps and writes each one encoded to the folder, so the
// seeds include an empty replay, a minimal one and one long enough to hold a checkpoint.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: replay_fuzz_seeds FOLDER\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    for (int n : {0, 1, 12}) {
        app::Replay r;
        r.buildId = "seed";
        r.start.choice.map = "Steppe";
        r.start.choice.playerTank = "T-34";
        r.start.record = "record";
        // One frame and one command per step, so both lists match the step count set below. Fire
        // is on for steps 0, 3, 6 and 9 of the 12-step replay.
        for (int i = 0; i < n; ++i) {
            r.frames.push_back({0.02, 1});
            af::TankCommand c;
            c.throttle = 0.5f;
            c.fire = i % 3 == 0;
            r.commands.push_back(c);
        }
        r.steps = static_cast<std::uint32_t>(n);
        // The checkpoint sits at step 10, which only the 12-step replay reaches.
        if (n >= 10) r.checkpoints.push_back({10, 0x1234});
        if (n > 0) r.events.push_back({0, app::ReplayPhase::AfterSteps, app::ReplayAction::Repair});
        r.result = "win";
        std::ofstream((std::filesystem::path(argv[1]) / ("replay-" + std::to_string(n))), std::ios::binary)
            << app::EncodeReplay(r);
    }
    return 0;
}
