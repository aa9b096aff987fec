#pragma once
// The wheel's authored set-up: its sectors in wheel order (sector i sits at i x anglePerItem
// degrees), the draw (by weights or uniform), the spin's timing, its motion curves and the result
// titles. Loaded from assets/spin-wheel.json and checked there, so the rules below never meet an
// empty wheel or a draw without a positive total; they guard against one all the same.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "game/rewards/AnimationCurve.h"

namespace af {
class Random;
}

namespace Vex::Plugins::RewardSpin {

struct RewardItem {
    int count = 0;   // gold paid; 0 is a losing sector
    int chance = 0;  // weight in the weighted draw
};

class SpinWheelSetup {
public:
    static constexpr const char* FileName = "spin-wheel.json";

    std::vector<RewardItem> rewardsList;
    bool useChances = true;
    int speed = 3;             // whole turns per unit of spin time
    int spinDurationMin = 1;   // range of the spin-time unit, maximum excluded
    int spinDurationMax = 3;

    int GetReward(int id) const;  // count of the sector, the index clamped; 0 without sectors
    // A sector index: weighted by `chance` when useChances, else uniform. 0 when there is
    // nothing to draw from (no sectors, or weights summing to 0).
    int GetRandItem(af::Random& random) const;
    int GetTotalChanceSum() const;
};

// Everything of the wheel that is authored, as loaded.
struct SpinWheelData {
    SpinWheelSetup setup;
    bool useRandom = false;                      // pick the motion curve at random
    AnimationCurve animationCurve;               // the motion when useRandom is false
    std::vector<AnimationCurve> animationCurves; // the candidates
    AnimationCurve animationCurveSound;          // progress to the spin sound's pitch
    std::array<std::string, 2> formatTitle;      // {0} is the amount: sector 0, every other sector
    float delayCheck = 1;                        // seconds between advertisement checks

    // Throws af::DataError naming the file and the key of the first fault.
    static SpinWheelData Load(const std::filesystem::path& file);
};

} // namespace Vex::Plugins::RewardSpin
