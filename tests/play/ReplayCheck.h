#pragma once
// The play tests' check of a window's recording: played again headless (as `armorfall replay
// --headless` does), it matches at every tenth physics step and ends in the state the window
// was in.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "game/app/ReplayPlayback.h"
#include "game/app/SimCommand.h"

namespace af::test {

// `navCache`: the window's data folder's navigation meshes, so none is built again.
inline void ExpectReplaysTo(const app::Replay& recorded, std::uint64_t end, const std::filesystem::path& navCache = {}) {
    app::SimOptions o;
    o.assetFolder = ARMORFALL_TEST_ASSETS;
    o.navCacheFolder = navCache;
    o.playback = std::make_shared<app::ReplayPlayback>(recorded);
    app::BattleSim sim(o);
    const app::SimResult r = sim.Run();
    EXPECT_TRUE(o.playback->EndMatches()) << o.playback->Divergence();
    EXPECT_EQ(o.playback->CheckpointsMatched(), static_cast<int>(recorded.checkpoints.size()));
    EXPECT_EQ(r.stateHash, end);
}

} // namespace af::test
