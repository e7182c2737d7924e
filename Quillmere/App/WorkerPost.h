#pragma once

#include <functional>

namespace quillmere {

// Hands a task to the model's worker thread, where everything that may block runs: the history
// database, the running-applications scan. Tasks run one at a time in the order they were handed
// over; the caller never waits. A task reports back by posting to a QObject on the main thread,
// whose owner lets the worker run dry before destroying it.
using WorkerPost = std::function<void(std::function<void()>)>;

} // namespace quillmere
