/*
 * Stands in for readdir and lseek, and their 64-bit names, across the test program, and passes
 * calls on to the C library unless a fault is armed. The extern "C" wrappers look up the real
 * function once and give it to readOrFail or seekOrRefuse, which decide between a made-up answer
 * and the real one. The test classes hold no state themselves: their constructors set file-level
 * variables that the wrappers read, and their destructors reset the switches. So two objects of
 * one class alive at once would share a single fault, and the first to go would end it for both.
 */
#include "SystemCallFaults.h"

#include <atomic>
#include <cerrno>
#include <mutex>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Listing {
    ino_t folder = 0;
    size_t after = 0;
    std::function<void(int)> between;
    bool failing = false;
    size_t handedOut = 0;
    bool done = false;
};

std::atomic<bool> listingArmed{false};
std::mutex listingLock; // guards listing
Listing listing;
std::atomic<bool> seekingRefused{false};
constexpr long kStuckAnswers = 10'000;
std::atomic<int> stuckSeeking{0}; // 0 off, else 1 + the StuckHoleSeeking::Answer
std::atomic<long> stuckAnswersLeft{0};

// RTLD_NEXT searches the objects loaded after this one, so the wrappers get the library's function
// and not themselves, which would recurse without end.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether this read of the armed folder breaks off; runs the step between reads once.
bool breaksOff(DIR* dir) {
    if (!listingArmed.load(std::memory_order_relaxed)) return false;
    struct stat st {};
    if (::fstat(::dirfd(dir), &st) != 0) return false;
    // The lock is still held while `between` runs, so that step must not list a folder through
    // these wrappers or make a ListingFault.
    std::lock_guard guard(listingLock);
    if (st.st_ino != listing.folder) return false;
    // Counts reads, "." and ".." included, over all listings of the folder. With `after` 2, two
    // reads pass and the third runs `between`.
    if (listing.handedOut < listing.after) {
        ++listing.handedOut;
        return false;
    }
    if (!listing.done) {
        listing.done = true;
        if (listing.between) listing.between(::dirfd(dir));
    }
    return listing.failing;
}

template <typename Entry>
Entry* readOrFail(DIR* dir, Entry* (*real)(DIR*)) {
    // A null from readdir also marks the end of a folder; only errno tells the caller that this
    // one is a failure.
    if (breaksOff(dir)) {
        errno = EIO;
        return nullptr;
    }
    return real(dir);
}

off_t seekOrRefuse(int fd, off_t offset, int whence, off_t (*real)(int, off_t, int)) {
    if ((whence == SEEK_DATA || whence == SEEK_HOLE) && seekingRefused.load(std::memory_order_relaxed)) {
        errno = EINVAL;
        return -1;
    }
    using Answer = quillmere::test::StuckHoleSeeking::Answer;
    const int stuck = stuckSeeking.load(std::memory_order_relaxed);
    // Offset 0 is left to the real call, as one byte behind it would be -1, the error value. Asked
    // at 4096, the answer is 4095.
    const bool dataBehind = stuck == 1 + static_cast<int>(Answer::dataBehind) && whence == SEEK_DATA && offset > 0;
    const bool holeWhereAsked = stuck == 1 + static_cast<int>(Answer::holeWhereAsked) && whence == SEEK_HOLE;
    // fetch_sub gives the count before the subtraction, so exactly 10,000 answers are stuck. Calls
    // that match neither mode don't use up the count.
    if ((dataBehind || holeWhereAsked) && stuckAnswersLeft.fetch_sub(1) > 0) return dataBehind ? offset - 1 : offset;
    return real(fd, offset, whence);
}

} // namespace

extern "C" {

dirent* readdir(DIR* dir) {
    static const auto real = next<dirent* (*)(DIR*)>("readdir");
    return readOrFail(dir, real);
}

dirent64* readdir64(DIR* dir) {
    static const auto real = next<dirent64* (*)(DIR*)>("readdir64");
    return readOrFail(dir, real);
}

off_t lseek(int fd, off_t offset, int whence) noexcept {
    static const auto real = next<off_t (*)(int, off_t, int)>("lseek");
    return seekOrRefuse(fd, offset, whence, real);
}

off64_t lseek64(int fd, off64_t offset, int whence) noexcept {
    static const auto real = next<off64_t (*)(int, off64_t, int)>("lseek64");
    return seekOrRefuse(fd, offset, whence, real);
}

} // extern "C"

namespace quillmere::test {

ListingFault::ListingFault(ino_t folder, size_t after, std::function<void(int)> between, bool failing) {
    std::lock_guard guard(listingLock);
    listing = Listing{.folder = folder, .after = after, .between = std::move(between), .failing = failing};
    listingArmed = true;
}

ListingFault::~ListingFault() {
    // Disarmed first, so new reads skip the lock; taking it then waits for a read that is still
    // inside `between` before the step is destroyed.
    listingArmed = false;
    std::lock_guard guard(listingLock);
    listing = Listing{};
}

NoHoleSeeking::NoHoleSeeking() { seekingRefused = true; }
NoHoleSeeking::~NoHoleSeeking() { seekingRefused = false; }

StuckHoleSeeking::StuckHoleSeeking(Answer answer) {
    stuckAnswersLeft = kStuckAnswers;
    stuckSeeking = 1 + static_cast<int>(answer);
}
StuckHoleSeeking::~StuckHoleSeeking() { stuckSeeking = 0; }
// The count goes on below zero when the reader asks again after the last stuck answer, hence not a
// test for exactly 0.
bool StuckHoleSeeking::exhausted() const { return stuckAnswersLeft.load() <= 0; }

} // namespace quillmere::test
