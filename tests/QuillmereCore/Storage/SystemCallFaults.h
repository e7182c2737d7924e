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

} // namespace quillmere::test
