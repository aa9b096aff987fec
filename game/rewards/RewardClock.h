#pragma once
// The clocks the reward features read: the current UTC time and the local time of the player's
// device. A run without a clock service uses the system's; tests add one and set the time, so a
// streak over days, a clock set back or a stored date in the future can be played through.
#include <chrono>
#include <functional>

#include "game/rewards/PlayerPrefsEx.h"

namespace af {
class Engine;
}

namespace Vex::Utils {

class RewardClock {
public:
    // Empty functions mean the system's clock and time zone.
    std::function<DateTime()> utcNow;
    std::function<std::chrono::seconds(DateTime utc)> localOffset;  // local time minus UTC

    DateTime UtcNow() const;
    DateTime ToLocal(DateTime utc) const;
    DateTime LocalNow() const { return ToLocal(UtcNow()); }
};

// The engine's clock service, or the system's clock when it has none.
DateTime LocalNow(const af::Engine& engine);
DateTime LocalToday(const af::Engine& engine);  // local date at 00:00
DateTime ToLocalTime(const af::Engine& engine, DateTime utc);

} // namespace Vex::Utils
