#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <linux/falloc.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Utilities/Time.h"
#include "support/OrdinaryUser.h"

namespace quillmere::test {

// A file whose blocks are reserved but never written: sizes of any magnitude cost no I/O.
inline std::string allocate(const std::string& path, uint64_t bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (bytes > 0) ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
        ::close(fd);
    }
    return path;
}

// The names in a folder, sorted; none when it can't be listed.
inline std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes bytes at an offset of an existing file.
inline void patch(const std::string& path, uint64_t offset, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    [[maybe_unused]] auto written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    ::close(fd);
}

// Reserves `bytes` more blocks past the end of a file, its length unchanged (fallocate -n).
inline void reservePastEnd(const std::string& path, uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0) ::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, static_cast<off_t>(bytes));
    ::close(fd);
}

// Frees the blocks of a range, which then reads as zeros (fallocate -p): a sparse copy.
inline void punchHole(const std::string& path, uint64_t offset, uint64_t bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(bytes));
    ::close(fd);
}

// Allocated bytes as the scanner measures them.
inline uint64_t allocated(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_blocks) * 512;
}

inline void setTimes(const std::string& path, Date modified, Date accessed) {
    auto toTimespec = [](Date d) {
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(d);
        ts.tv_nsec = static_cast<long>((d - static_cast<double>(ts.tv_sec)) * 1e9);
        return ts;
    };
    const std::array<timespec, 2> times{toTimespec(accessed), toTimespec(modified)};
    ::utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
}

// Standard output of a shell command line (tests only; the paths are our own temporary ones).
inline std::string commandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Hands a tree to the ordinary user (under root) and lets everyone pass through `through`, so
// that user can reach it.
inline void giveToOrdinaryUser(const std::string& tree, const std::string& through) {
    std::filesystem::permissions(through, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_exec);
    if (::geteuid() != 0) return;
    ::lchown(tree.c_str(), kNobody, kNobody);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
        ::lchown(entry.path().c_str(), kNobody, kNobody);
}

inline bool haveCommand(const std::string& name) {
    return !commandOutput("command -v " + name + " 2>/dev/null").empty();
}

} // namespace quillmere::test
