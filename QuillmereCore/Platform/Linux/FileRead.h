#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillmere::FileRead {

// Whether a symbolic link as the last component is followed to its target.
enum class Links { follow, refuse };

// Whole file (up to maxBytes) or absent when it cannot be opened or read. Only a regular file is
// read: a FIFO, a device or a folder where a file belongs is absent, never opened to wait on.
std::optional<std::string> file(const std::string& path, size_t maxBytes = 4 << 20, Links links = Links::follow);
// The same, relative to an open folder (dirfd); for per-process reads under /proc.
std::optional<std::string> fileAt(int dirfd, const char* relativePath, size_t maxBytes = 4 << 20,
                                  Links links = Links::follow);
// An open file read from where it stands to its end, up to maxBytes; absent when a read failed,
// with errno saying why.
std::optional<std::string> descriptor(int fd, size_t maxBytes);
// Reads into a caller's fixed buffer; returns the byte count or -1. No allocation.
long intoBuffer(int dirfd, const char* relativePath, char* buffer, size_t capacity);
// First line without its newline, trimmed of surrounding white space.
std::optional<std::string> firstLine(const std::string& path);
// A file holding one integer (sysfs style), or absent.
std::optional<int64_t> integer(const std::string& path);
// Target of a symbolic link, or absent.
std::optional<std::string> link(const std::string& path);
std::optional<std::string> linkAt(int dirfd, const char* relativePath);

} // namespace quillmere::FileRead
