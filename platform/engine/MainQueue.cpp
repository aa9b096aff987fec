/*
 * Posting threads and the draining one share a deque under one mutex.
 */
#include "MainQueue.h"

namespace af {

void MainQueue::Post(Task task) {
    std::lock_guard lock(mutex);
    tasks.push_back(std::move(task));
}

int MainQueue::Drain() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex);
        // The swap lets the lock go before tasks run, so they can Post.
        batch.swap(tasks);
    }
    for (auto& task : batch) task();
    return static_cast<int>(batch.size());
}

bool MainQueue::Empty() const {
    std::lock_guard lock(mutex);
    return tasks.empty();
}

} // namespace af
