/*
 * Brings each numeric limit into its range, one Keep call per field, and leaves `caFile` and
 * `userAgent` as they are.
 */
#include "platform/web/WebSettings.h"

#include <cmath>

#include "platform/engine/Log.h"

namespace af {
namespace {

template <typename T>
void Keep(T& value, T low, T high, const char* name) {
    // Written as a negated test so that NaN, which fails every comparison, counts as bad.
    bool bad = !(value >= low && value <= high);
    if constexpr (std::is_floating_point_v<T>) bad = bad || !std::isfinite(value);
    if (!bad) return;
    // NaN goes to `low` as well; 25 redirects become 20.
    const T fixed = !(value >= low) ? low : high;
    Log::Warning(std::string("web: ") + name + " " + std::to_string(value) + " is outside " + std::to_string(low) +
                 ".." + std::to_string(high) + "; using " + std::to_string(fixed));
    value = fixed;
}

} // namespace

WebSettings WebSettings::Clamped() const {
    WebSettings s = *this;
    // The lower bound also keeps the time-outs from reaching curl as 0 milliseconds, which it does
    // not take as a limit of zero: 0.05 becomes 50.
    Keep(s.connectTimeoutSeconds, 0.05, 60.0, "connect time-out");
    Keep(s.totalTimeoutSeconds, 0.05, 300.0, "total time-out");
    Keep(s.maxTextBytes, std::size_t{1}, std::size_t{16} << 20, "text size limit");
    Keep(s.maxPictureBytes, std::size_t{1}, std::size_t{32} << 20, "picture size limit");
    Keep(s.maxPictureSide, 1, 8192, "picture side limit");
    Keep(s.maxRedirects, 0, 20, "redirect limit");
    Keep(s.maxRequests, 1, 256, "request limit");
    return s;
}

} // namespace af
