#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quillmere {

// One worker thread that runs posted tasks one at a time, in the order they were posted, so work
// handed to a slow resource (the history database) keeps its order without the poster waiting.
class SerialQueue {
public:
    SerialQueue();
    // Runs every task still queued, then ends the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> task);
    // Waits until every task posted before the call has run, at most `timeout` seconds. False when
    // the time ran out first.
    bool waitIdle(double timeout);

private:
    void run(std::stop_token stop);

    std::mutex mutex_; // guards tasks_, posted_ and done_
    std::condition_variable_any wake_;
    std::condition_variable finished_;
    std::deque<std::function<void()>> tasks_;
    uint64_t posted_ = 0;
    uint64_t done_ = 0;
    std::jthread thread_;
};

} // namespace quillmere
