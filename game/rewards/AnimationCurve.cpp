/*
 * Keeps keyframes in strictly rising time order, which the constructor sets up and Evaluate relies
 * on to find the segment around a time.
 */
#include "game/rewards/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace Vex::Plugins::RewardSpin {

AnimationCurve::AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {
    // Stable, so that among equal times the key given first survives the unique step.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    keys.erase(std::unique(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
               keys.end());
}

AnimationCurve AnimationCurve::Linear(float from, float to) {
    const float slope = to - from;
    return AnimationCurve({{0, from, slope, slope}, {1, to, slope, slope}});
}

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (!std::isfinite(t) || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The checks above leave t strictly between the first and last key, so next has a neighbour
    // before it and span is above zero.
    auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    const float span = b.time - a.time;
    const float s = (t - a.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    // Slopes are per unit of time, hence the factor span. Linear(0, 10) at 0.25 gives 1.40625 +
    // 1.5625 - 0.46875 = 2.5.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * span * a.outTangent + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * span * b.inTangent;
}

} // namespace Vex::Plugins::RewardSpin
