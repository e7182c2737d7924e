/*
 * Tests whether a folder holds a project marker by probing the names in order and stopping at the
 * first stat that succeeds.
 */
#include "Aggregation/ProjectMarkers.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace quillmere::ProjectMarkers {

bool contains(const std::string& folder) {
    std::string path;
    for (auto marker : markers) {
        path.assign(folder).append("/").append(marker);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return true;
    }
    return false;
}

bool containsAt(int folderFd) {
    for (auto marker : markers) {
        struct stat st {};
        // Flags of 0 follow symbolic links, as stat does above.
        if (::fstatat(folderFd, std::string(marker).c_str(), &st, 0) == 0) return true;
    }
    return false;
}

} // namespace quillmere::ProjectMarkers
