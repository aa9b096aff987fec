#pragma once
// Work that other threads (network I/O, HTTP) hand to the main thread. The engine drains it
// once per frame, before the fixed steps; nothing else runs posted work.
#include <deque>
#include <functional>
#include <mutex>

namespace af {

class MainQueue {
public:
    using Task = std::function<void()>;

    // Safe from any thread.
    void Post(Task task);
    // Main thread only: runs everything posted so far, in order; work posted meanwhile waits
    // for the next drain. Returns how many tasks ran.
    int Drain();
    bool Empty() const;

private:
    mutable std::mutex mutex;
    std::deque<Task> tasks;
};

} // namespace af
