/*
 * Gives the reward features their UTC and local time, from the engine's RewardClock if it has one
 * and from a default clock otherwise.
 */
#include "game/rewards/RewardClock.h"

#include <ctime>

#include "platform/engine/Engine.h"

namespace Vex::Utils {
namespace {

// The offset is the one in force at the given moment, so a summer date gets summer time even in
// winter; a failed conversion counts as no offset.
std::chrono::seconds SystemOffset(DateTime utc) {
    const std::time_t t = static_cast<std::time_t>(utc.time_since_epoch().count());
    std::tm local{};
    if (!localtime_r(&t, &local)) return std::chrono::seconds{0};
    return std::chrono::seconds{local.tm_gmtoff};
}

// The fallback has empty functions, so it reads the system's clock.
const RewardClock& ClockOf(const af::Engine& engine) {
    static const RewardClock system{};
    const RewardClock* c = engine.Service<RewardClock>();
    return c ? *c : system;
}

} // namespace

DateTime RewardClock::UtcNow() const {
    if (utcNow) return utcNow();
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

DateTime RewardClock::ToLocal(DateTime utc) const { return utc + (localOffset ? localOffset(utc) : SystemOffset(utc)); }

DateTime LocalNow(const af::Engine& engine) { return ClockOf(engine).LocalNow(); }

DateTime LocalToday(const af::Engine& engine) {
    return DateTime{std::chrono::floor<std::chrono::days>(LocalNow(engine))};
}

DateTime ToLocalTime(const af::Engine& engine, DateTime utc) { return ClockOf(engine).ToLocal(utc); }

} // namespace Vex::Utils
