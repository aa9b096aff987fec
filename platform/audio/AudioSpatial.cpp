/*
 * Turns distance and direction from the listener into gains: DistanceGain for loudness, PanGain
 * for the two stereo channels.
 */
#include "AudioSpatial.h"

#include <cmath>

namespace af {

float DistanceGain(float distance, float minDistance, float maxDistance, AudioRolloff rolloff) {
    if (std::isnan(distance) || std::isnan(minDistance) || std::isnan(maxDistance)) return 0;
    const float lo = std::max(minDistance, 0.0f);
    if (distance <= lo) return 1;
    if (distance >= maxDistance || maxDistance <= lo) return 0;
    if (rolloff == AudioRolloff::Linear) return 1 - (distance - lo) / (maxDistance - lo);
    // The floor keeps the divisions below from having a zero divisor when minDistance is 0.
    const float near = std::max(lo, 0.01f);
    if (distance <= near) return 1;
    // With limits 5 and 250, a distance of 50 gives 1 - ln 10 / ln 50, about 0.41.
    return Clamp01(1 - std::log(distance / near) / std::log(maxDistance / near));
}

StereoGain PanGain(const Vec3& listenerPosition, const Vec3& listenerRight, const Vec3& sourcePosition) {
    const Vec3 toSource = sourcePosition - listenerPosition;
    const float length = toSource.Length();
    if (!(length > 1e-4f)) return {};
    const float pan = Clamp(Dot(toSource / length, listenerRight.Normalized()), -1, 1);
    // A pan of 0.5 gives gains 0.5 and 1: the far side fades while the near side stays full.
    return {std::min(1.0f, 1 - pan), std::min(1.0f, 1 + pan)};
}

} // namespace af
