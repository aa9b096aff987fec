// The relay core's invariants under seeded sequences of honest and hostile operations (the
// same driver the fuzzer runs): a short, deterministic share of the fuzzing, in every test run.
#include <gtest/gtest.h>

#include "RelayScenario.h"
#include "platform/engine/Log.h"

namespace af::net::scenario {
namespace {

struct RelayScenario : ::testing::Test {
    void SetUp() override { previous = Log::SetSink([](LogLevel, std::string_view) {}); }
    void TearDown() override { Log::SetSink(previous); }
    Log::Sink previous;
};

TEST_F(RelayScenario, SeededRunsKeepEveryInvariant) {
    int refusals = 0, steps = 0;
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        const Result r = scenario::Run(Program(seed, 400));
        ASSERT_TRUE(r.Ok()) << "seed " << seed << ": " << r.broken.front();
        refusals += r.refusals;
        steps += r.steps;
    }
    // The runs reach the interesting part: operations the relay refuses.
    EXPECT_GT(refusals, steps / 10);
}

TEST_F(RelayScenario, AnyBytesAreAProgram) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        std::vector<std::uint8_t> junk(2000);
        std::uint32_t x = seed * 2654435761u;
        for (auto& b : junk) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
        const Result r = scenario::Run(junk);
        ASSERT_TRUE(r.Ok()) << "seed " << seed << ": " << r.broken.front();
    }
}

} // namespace
} // namespace af::net::scenario
