#include "Platform/Linux/SafeRename.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::SafeRename {

int move(int fromDir, const char* fromName, int toDir, const char* toName) {
    if (::renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE) == 0) return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        int fallback = moveByLink(fromDir, fromName, toDir, toName);
        // A directory (or anything else link cannot take) keeps renameat2's own answer.
        return fallback == EINVAL ? error : fallback;
    }
    return error;
}

int moveByLink(int fromDir, const char* fromName, int toDir, const char* toName) {
    struct stat st {};
    if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (::linkat(fromDir, fromName, toDir, toName, 0) != 0) return errno;
    if (::unlinkat(fromDir, fromName, 0) != 0) {
        int error = errno;
        ::unlinkat(toDir, toName, 0);
        return error;
    }
    return 0;
}

} // namespace quillmere::SafeRename
