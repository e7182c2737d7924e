#pragma once

#include <cstddef>
#include <functional>

#include <sys/types.h>

// Faults put into this test program's own readdir and lseek, for code that calls them directly:
// a folder whose listing breaks off part-way, a file system that cannot tell holes from data.
// Off until armed; each arming lasts until the object goes.
namespace quillmere::test {

class ListingFault {
public:
    // Once `after` entries of the folder with this inode were handed out, `between` runs with the
    // open folder's descriptor (once); then, with `failing`, every further read fails with EIO.
    ListingFault(ino_t folder, size_t after, std::function<void(int folderFd)> between, bool failing);
    ~ListingFault();
    ListingFault(const ListingFault&) = delete;
    ListingFault& operator=(const ListingFault&) = delete;
};

// lseek answers SEEK_DATA and SEEK_HOLE with EINVAL, as a file system without them does.
class NoHoleSeeking {
public:
    NoHoleSeeking();
    ~NoHoleSeeking();
    NoHoleSeeking(const NoHoleSeeking&) = delete;
    NoHoleSeeking& operator=(const NoHoleSeeking&) = delete;
};

// lseek answers SEEK_DATA or SEEK_HOLE with no step forward: SEEK_DATA one byte behind where it
// was asked (truly from the start of the file), or SEEK_HOLE right where it was asked. After
// 10,000 such answers it answers truly, so a reader that keeps asking still ends.
class StuckHoleSeeking {
public:
    enum class Answer { dataBehind, holeWhereAsked };
    explicit StuckHoleSeeking(Answer answer);
    ~StuckHoleSeeking();
    StuckHoleSeeking(const StuckHoleSeeking&) = delete;
    StuckHoleSeeking& operator=(const StuckHoleSeeking&) = delete;

    // Whether every stuck answer was given: the reader kept asking.
    bool exhausted() const;
};

} // namespace quillmere::test
