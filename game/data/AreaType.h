#pragma once
// The kind of a play area of a battle map. A mission picks its area by this value; the map's
// `Area` component re-exports it as `Area::AreaType` (using AreaType = ::AreaType), so the
// mission record can name it without depending on the battle scene's code.
#include <cstdint>

enum class AreaType : std::int32_t {
    Area_1 = 0,
    Area_2 = 1,
    Area_3 = 2,
};
