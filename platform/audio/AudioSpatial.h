#pragma once
// How loud and from which side a sound in the world is heard. Kept apart from the mixer so the
// rules can be checked on their own.
#include "platform/engine/Math.h"

namespace af {

enum class AudioRolloff {
    Linear,       // straight down from full at the minimum distance to silent at the maximum
    Logarithmic,  // straight down in log(distance): falls fast near, slowly far, silent at the maximum
};

// 1 within `minDistance`, 0 from `maxDistance` on, falling between. A maximum not beyond the
// minimum gives a hard edge there; a distance that is not a number is silent. The logarithmic
// curve treats a minimum under 1 cm as 1 cm.
float DistanceGain(float distance, float minDistance, float maxDistance, AudioRolloff rolloff);

struct StereoGain {
    float left = 1, right = 1;
};

// Pan from where the sound is, seen along the listener's right: straight ahead both sides get
// full level, hard right the left side gets none. A sound at the listener is centred.
StereoGain PanGain(const Vec3& listenerPosition, const Vec3& listenerRight, const Vec3& sourcePosition);

} // namespace af
