#pragma once
// The engine's one random generator: seedable, the same sequence on every platform.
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

private:
    std::uint32_t s[4];
};

} // namespace af
