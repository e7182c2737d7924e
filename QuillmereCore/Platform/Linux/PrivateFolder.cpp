#include "Platform/Linux/PrivateFolder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere {

int makePrivateFolder(const std::string& folder) {
    int failed = 0;
    auto make = [&](const std::string& path) {
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST && failed == 0) failed = errno;
    };
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        make(folder.substr(0, slash));
    make(folder);
    // Tightened through a descriptor of the folder itself: a link at its name leads to a folder
    // that is not ours to re-mode.
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd) {
        const int error = errno;
        if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0; // through a link: there, not ours to tighten
        return failed != 0 ? failed : error;
    }
    if (::fstat(fd.get(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::fchmod(fd.get(), 0700);
    return 0;
}

} // namespace quillmere
