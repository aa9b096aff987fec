#pragma once
// Timed routines as C++20 coroutines. A routine belongs to a component, starts at once (it runs
// up to its first wait inside StartRoutine) and is resumed by the engine after the frame's
// per-frame callbacks. Waits:
//   co_await Wait(seconds);          game time: stops while the time scale is 0
//   co_await WaitRealtime(seconds);  real time: runs on when the game is frozen
//   co_await NextFrame();
//   co_await WaitUntil([]{ return ready; });
//   co_await AnotherRoutine();       runs the inner routine to its end first
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace af {

// What the engine's routine runner offers to waits: the clocks.
struct RoutineClock {
    double gameTime = 0;
    double realTime = 0;
    std::uint64_t frame = 0;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, Until };

    struct promise_type {
        const RoutineClock* clock = nullptr;
        WaitKind wait = WaitKind::None;
        double until = 0;
        std::uint64_t frame = 0;
        std::function<bool()> predicate;
        std::unique_ptr<Routine> inner;
        std::exception_ptr failure;  // what stopped it, when something was thrown

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle); }
    bool Done() const { return !handle || handle.done(); }
    // Resumes the routine if what it waits for has happened. Returns true while it still runs.
    bool Step(const RoutineClock& clock);
    // Runs it up to its first wait.
    void Begin(const RoutineClock& clock);
    // What was thrown inside it (or inside a routine it awaited), once it has stopped because of it.
    std::exception_ptr Failure() const;

    // Awaiting a routine runs it as an inner step of the awaiting one.
    bool await_ready() const noexcept { return false; }
    template <typename P>
    bool await_suspend(std::coroutine_handle<P> outer);
    void await_resume() const;

private:
    bool Ready(const RoutineClock& clock) const;
    Handle handle;
};

struct Wait {
    double seconds;
    explicit Wait(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = Routine::WaitKind::GameSeconds;
        p.until = p.clock->gameTime + seconds;
    }
    void await_resume() const noexcept {}
};

struct WaitRealtime {
    double seconds;
    explicit WaitRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = Routine::WaitKind::RealSeconds;
        p.until = p.clock->realTime + seconds;
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.wait = Routine::WaitKind::NextFrame;
        p.frame = p.clock->frame;
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> pred) : predicate(std::move(pred)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(Routine::Handle h) {
        auto& p = h.promise();
        p.wait = Routine::WaitKind::Until;
        p.predicate = std::move(predicate);
    }
    void await_resume() const noexcept {}
};

template <typename P>
bool Routine::await_suspend(std::coroutine_handle<P> outer) {
    auto& p = outer.promise();
    Begin(*p.clock);
    if (Done()) return false;
    p.wait = WaitKind::None;
    p.inner = std::make_unique<Routine>(std::move(*this));
    return true;
}

// Identifies a running routine so it can be stopped; 0 is "none".
using RoutineHandle = std::uint64_t;

} // namespace af
