#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quillmere {

// An owned file descriptor, closed on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

namespace FileRead {

// Whole file (up to maxBytes) or absent when it cannot be opened or read.
std::optional<std::string> file(const std::string& path, size_t maxBytes = 4 << 20);
// The same, relative to an open folder (dirfd); for per-process reads under /proc.
std::optional<std::string> fileAt(int dirfd, const char* relativePath, size_t maxBytes = 4 << 20);
// Reads into a caller's fixed buffer; returns the byte count or -1. No allocation.
long intoBuffer(int dirfd, const char* relativePath, char* buffer, size_t capacity);
// First line without its newline, trimmed of surrounding white space.
std::optional<std::string> firstLine(const std::string& path);
// A file holding one integer (sysfs style), or absent.
std::optional<int64_t> integer(const std::string& path);
// Target of a symbolic link, or absent.
std::optional<std::string> link(const std::string& path);
std::optional<std::string> linkAt(int dirfd, const char* relativePath);

} // namespace FileRead

namespace Text {

std::string_view trim(std::string_view text);
// Integer at the start of text (after leading blanks); absent when there is none.
std::optional<int64_t> parseInt(std::string_view text);
std::optional<uint64_t> parseUInt(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

// The whole text as a decimal number ("+" allowed); blanks, a sign on an unsigned type or trailing
// characters make it absent.
template <typename T>
std::optional<T> parseWhole(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace Text
} // namespace quillmere
