#pragma once

namespace quillmere::ThreadPriority {

// Puts the calling thread in the background: a nice value of at least 10 and the lowest
// best-effort I/O priority. Linux keeps both per thread, and threads and child processes it
// starts inherit them. An unprivileged thread cannot be raised again, so call it only on
// threads that do nothing but background work. Returns whether both were applied.
bool lowerCurrent();

// The calling thread's nice value.
int currentNice();

} // namespace quillmere::ThreadPriority
