#pragma once

#include <functional>

namespace quillmere {

// Hands a task to the thread that talks to the history database. Tasks run one at a time in the
// order they were handed over; the caller never waits. A task reports back by posting to a
// QObject on the main thread, whose owner lets the queue run dry before destroying it.
using HistoryPost = std::function<void(std::function<void()>)>;

} // namespace quillmere
