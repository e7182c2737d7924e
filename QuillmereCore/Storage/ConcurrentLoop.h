#pragma once

#include <cstddef>
#include <functional>

namespace quillmere::ConcurrentLoop {

// Runs body(0) … body(count − 1) on a shared pool of worker threads and returns when every
// iteration is done. The calling thread takes iterations too and only ever waits for iterations
// that have already started, so a loop run inside another loop's iteration cannot deadlock even
// when every worker is busy. An exception from an iteration is rethrown here after the others end.
void run(size_t count, const std::function<void(size_t)>& body);

// Worker threads in the shared pool (one per processor).
size_t workerCount();

} // namespace quillmere::ConcurrentLoop
