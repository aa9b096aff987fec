#pragma once
// A curve through keyframes (time, value, in and out slopes), evaluated with cubic Hermite
// segments and held flat before the first key and after the last: the wheel's motion (progress
// 0..1 to the share of the angle travelled) and its sound's pitch.
#include <vector>

namespace Vex::Plugins::RewardSpin {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys sorted by time; keys with the same time keep the first.
    explicit AnimationCurve(std::vector<Keyframe> keys);
    // A straight line from (0, from) to (1, to).
    static AnimationCurve Linear(float from, float to);

    float Evaluate(float time) const;  // 0 for a curve without keys
    const std::vector<Keyframe>& Keys() const { return keys; }
    bool Empty() const { return keys.empty(); }

private:
    std::vector<Keyframe> keys;
};

} // namespace Vex::Plugins::RewardSpin
