#include "Routine.h"

#include <string>

#include "Log.h"

namespace af {

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine stopped by an exception: ") + e.what());
    } catch (...) {
        Log::Error("routine stopped by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle) handle.destroy();
        handle = o.handle;
        o.handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle) handle.destroy();
}

void Routine::Begin(const RoutineClock& clock) {
    if (!handle || handle.done()) return;
    handle.promise().clock = &clock;
    handle.resume();
}

bool Routine::Ready(const RoutineClock& clock) const {
    const auto& p = handle.promise();
    switch (p.wait) {
    case WaitKind::None: return true;
    case WaitKind::GameSeconds: return clock.gameTime + 1e-6 >= p.until;  // float seconds, summed frame times
    case WaitKind::RealSeconds: return clock.realTime + 1e-6 >= p.until;
    case WaitKind::NextFrame: return clock.frame > p.frame;
    case WaitKind::Until: return p.predicate && p.predicate();
    }
    return true;
}

bool Routine::Step(const RoutineClock& clock) {
    if (Done()) return false;
    auto& p = handle.promise();
    p.clock = &clock;
    if (p.inner) {
        if (p.inner->Step(clock)) return true;
        p.inner.reset();
    } else if (!Ready(clock)) {
        return true;
    }
    p.wait = WaitKind::None;
    p.predicate = nullptr;
    handle.resume();
    return !handle.done();
}

} // namespace af
