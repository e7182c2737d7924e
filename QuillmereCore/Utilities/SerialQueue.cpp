/*
 * Runs posted closures on one worker thread, with a mutex guarding the queue and two counters.
 * post adds a task and wakes the worker; run takes it and advances the finished count, which
 * waitIdle compares with the posted count.
 */
#include "Utilities/SerialQueue.h"

#include <chrono>

namespace quillmere {

SerialQueue::SerialQueue() : thread_([this](std::stop_token stop) { run(stop); }) {}

SerialQueue::~SerialQueue() {
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ++posted_;
    }
    wake_.notify_one();
}

bool SerialQueue::waitIdle(double timeout) {
    std::unique_lock lock(mutex_);
    // Fixed at entry, so tasks posted during the wait do not prolong it.
    const uint64_t target = posted_;
    return finished_.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return done_ >= target; });
}

void SerialQueue::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, stop, [&] { return !tasks_.empty(); });
        // A stop lets the queue run dry first: posted work (a history write) is never dropped.
        if (tasks_.empty()) return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // Unlocked while the task runs, so that other threads, and the task itself, can post
        // meanwhile.
        lock.unlock();
        task();
        lock.lock();
        ++done_;
        finished_.notify_all();
    }
}

} // namespace quillmere
