/*
 * Spreads a counted loop over a process-wide thread pool and the calling thread. run queues copies
 * of one shared Job and then drains it itself. Each drain claims indices from an atomic counter
 * until they run out, and the last iteration to finish wakes the caller. Since the caller drains
 * too, the loop completes even if no worker gets to it.
 */
#include "Storage/ConcurrentLoop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmere::ConcurrentLoop {

namespace {

class Pool {
public:
    Pool() {
        // hardware_concurrency may return 0 when the number is unknown; the pool still gets one
        // worker.
        const size_t count = std::max(1u, std::thread::hardware_concurrency());
        threads_.reserve(count);
        for (size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
    }
    ~Pool() {
        {
            // Set under the mutex, so a worker between checking the condition and going to sleep
            // can't miss the wake-up.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    size_t size() const { return threads_.size(); }

    void post(std::function<void()> task, size_t copies) {
        {
            std::lock_guard lock(mutex_);
            for (size_t i = 0; i < copies; ++i) tasks_.push_back(task);
        }
        if (copies == 1) wake_.notify_one();
        else wake_.notify_all();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                // Reached with an empty queue only when stopping, so tasks already queued still
                // run before the threads end.
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Run with the mutex released, so other workers can take tasks and a task may post
            // more. It must not throw: an exception leaving a thread ends the process.
            task();
        }
    }

    std::mutex mutex_; // guards tasks_ and stopping_
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    // Declared last, so the members that work() uses exist before the first thread starts.
    std::vector<std::thread> threads_;
};

Pool& pool() {
    static Pool shared;
    return shared;
}

// One call of run: iterations are claimed through `next`; the caller waits until every claimed
// iteration has finished. Helpers that arrive after the last claim touch nothing but the job.
struct Job {
    const std::function<void(size_t)>* body = nullptr;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::mutex mutex; // guards finished and failure
    std::condition_variable allDone;
    size_t finished = 0;
    std::exception_ptr failure;

    void drain() {
        for (;;) {
            // Relaxed order is enough: the atomic add alone makes each index unique, and the mutex
            // below publishes the results. With count 3, claims 0 to 2 run and later ones return.
            const size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) return;
            std::exception_ptr error;
            try {
                (*body)(i);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(mutex);
            // The first failure is kept; the remaining iterations still run.
            if (error && !failure) failure = error;
            if (++finished == count) allDone.notify_all();
        }
    }
};

} // namespace

size_t workerCount() { return pool().size(); }

void run(size_t count, const std::function<void(size_t)>& body) {
    if (count == 0) return;
    if (count == 1) {
        body(0);
        return;
    }
    // Shared with the queued copies, which may start after run has returned. body is only
    // borrowed, but such a copy claims an index past the end and never calls it.
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->count = count;
    Pool& workers = pool();
    // The caller is one of the drainers: with 8 workers, a count of 3 posts 2 copies and a count
    // of 100 posts 8.
    workers.post([job] { job->drain(); }, std::min(count - 1, workers.size()));
    job->drain();
    std::unique_lock lock(job->mutex);
    job->allDone.wait(lock, [&] { return job->finished == job->count; });
    if (job->failure) std::rethrow_exception(job->failure);
}

} // namespace quillmere::ConcurrentLoop
