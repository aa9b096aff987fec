#include "Routine.h"

#include <string>

#include "Log.h"

namespace af {

// The engine reports it (with the owner's name) once the routine has stopped.
void Routine::promise_type::unhandled_exception() { failure = std::current_exception(); }

std::exception_ptr Routine::Failure() const { return handle ? handle.promise().failure : nullptr; }

void Routine::await_resume() const {
    // An awaited routine that failed before its first wait fails the one awaiting it.
    if (std::exception_ptr failure = Failure()) std::rethrow_exception(failure);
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
        if (std::exception_ptr failure = p.inner->Failure()) {
            // Whatever stopped the inner routine stops the one awaiting it.
            p.failure = failure;
            p.inner.reset();
            return false;
        }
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
