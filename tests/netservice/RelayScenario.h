#pragma once
// A stateful driver of RelayCore for the fuzzer and the tests: six actors (two honest clients
// that only do what our client does, four hostile ones that do anything) connect, hello,
// create, join, leave, rejoin, write properties, instantiate, call and stream, as a byte
// string decides. After every step it checks:
//  - the core's own audit (every budget recounted from scratch and within its limit);
//  - everything the relay sent decodes as a server message;
//  - each honest member's view of its room (built only from what it received) equals the
//    relay's state of that room;
//  - a step the relay refused changed no honest member's view.
// tools/fuzz-netproto runs it under libFuzzer; RelayScenarioTest replays seeded runs in CI.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace af::net::scenario {

struct Result {
    std::vector<std::string> broken;  // invariants that failed, with the step that broke them
    int steps = 0;
    int refusals = 0;                 // steps the relay refused (the interesting ones)
    bool Ok() const { return broken.empty(); }
};

// Runs the operations encoded in `input` (any bytes are a valid program). Stops at the first
// broken invariant.
Result Run(std::span<const std::uint8_t> input);

// A deterministic program of `steps` operations from a seed, for the seeded tests.
std::vector<std::uint8_t> Program(std::uint32_t seed, int steps);

} // namespace af::net::scenario
