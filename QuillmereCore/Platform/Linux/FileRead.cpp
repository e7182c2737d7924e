#include "Platform/Linux/FileRead.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace quillmere {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

std::optional<std::string> readAll(int fd, size_t maxBytes) {
    std::string out;
    char chunk[8192];
    while (out.size() < maxBytes) {
        ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, maxBytes - out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<size_t>(n));
    }
    return out;
}

} // namespace

namespace FileRead {

std::optional<std::string> file(const std::string& path, size_t maxBytes) {
    return fileAt(AT_FDCWD, path.c_str(), maxBytes);
}

std::optional<std::string> fileAt(int dirfd, const char* relativePath, size_t maxBytes) {
    UniqueFd fd(::openat(dirfd, relativePath, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) return std::nullopt;
    return readAll(fd.get(), maxBytes);
}

long intoBuffer(int dirfd, const char* relativePath, char* buffer, size_t capacity) {
    UniqueFd fd(::openat(dirfd, relativePath, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) return -1;
    size_t total = 0;
    while (total < capacity) {
        ssize_t n = ::read(fd.get(), buffer + total, capacity - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    return static_cast<long>(total);
}

std::optional<std::string> firstLine(const std::string& path) {
    auto text = file(path, 64 * 1024);
    if (!text) return std::nullopt;
    std::string_view view(*text);
    if (auto nl = view.find('\n'); nl != std::string_view::npos) view = view.substr(0, nl);
    return std::string(Text::trim(view));
}

std::optional<int64_t> integer(const std::string& path) {
    auto line = firstLine(path);
    if (!line) return std::nullopt;
    return Text::parseInt(*line);
}

std::optional<std::string> linkAt(int dirfd, const char* relativePath) {
    char buffer[4096];
    ssize_t n = ::readlinkat(dirfd, relativePath, buffer, sizeof buffer);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

std::optional<std::string> link(const std::string& path) { return linkAt(AT_FDCWD, path.c_str()); }

} // namespace FileRead

namespace Text {

std::string_view trim(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    auto start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    auto end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

namespace {
std::string_view skipBlanks(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return text.substr(i);
}
} // namespace

std::optional<int64_t> parseInt(std::string_view text) {
    text = skipBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr == text.data()) return std::nullopt;
    return value;
}

std::optional<uint64_t> parseUInt(std::string_view text) {
    text = skipBlanks(text);
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr == text.data()) return std::nullopt;
    return value;
}

std::optional<double> parseDouble(std::string_view text) {
    text = skipBlanks(text);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr == text.data()) return std::nullopt;
    return value;
}

} // namespace Text
} // namespace quillmere
