#pragma once
// The engine's one random generator: seedable, the same sequence on every platform.
#include <array>
#include <cstddef>
#include <cstdint>

namespace af {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);

    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Float in [min, max] (both ends included).
    float Range(float min, float max);
    // Float in [0, 1].
    float Value();
    std::uint32_t NextU32();

    // The generator's whole state, so a run can be continued elsewhere from this very point (a
    // replay starts its battle where the recorded one started).
    using State = std::array<std::uint32_t, 4>;
    State GetState() const { return {s[0], s[1], s[2], s[3]}; }
    void SetState(const State& state) {
        for (size_t i = 0; i < 4; ++i) s[i] = state[i];
    }

private:
    std::uint32_t s[4];
};

} // namespace af
