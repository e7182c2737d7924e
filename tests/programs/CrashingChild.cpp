// A program that installs the crash writer and then crashes as its first argument says:
// "segv" (a null store), "abort", "overflow" (unbounded recursion) or "thread-overflow" (the
// same on a thread started after the writer was installed).
// Reports go to the folder given as the second argument. Built with exported symbols, as the
// application is.

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "Platform/Linux/CrashWriter.h"

namespace {
int* volatile target = nullptr; // volatile, so the compiler cannot see the store is to null
volatile int depth = 0;
} // namespace

extern "C" __attribute__((noinline)) void crashHere() { *target = 42; }

extern "C" __attribute__((noinline)) int recurse(int n) {
    volatile char pad[4096];
    pad[0] = static_cast<char>(n);
    depth = n;
    if (depth >= 0) return recurse(n + 1) + pad[0];
    return pad[0];
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    // A test's crash leaves no core file behind.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    if (!quillmere::CrashWriter::install(argv[2], "9.8.7")) return 3;
    if (std::strcmp(argv[1], "segv") == 0) crashHere();
    else if (std::strcmp(argv[1], "abort") == 0) std::abort();
    else if (std::strcmp(argv[1], "overflow") == 0) return recurse(0);
    else if (std::strcmp(argv[1], "thread-overflow") == 0) std::thread([] { recurse(0); }).join();
    return 0;
}
