#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace quillmere::ManifestDownload {

struct Limits {
    long long idleMs = 15'000;     // no byte for this long fails the transfer (whole seconds at least)
    long long deadlineMs = 30'000; // the whole transfer, however slowly the bytes come
    size_t maxBytes = 1 << 20;     // a longer answer fails as it arrives
};

// GETs `url` (http or https; redirects followed, never from https down to http) through the
// proxies the environment names, with libcurl. `extraAuthorities` (PEM) are trusted for the
// server's certificate; empty: the system's. The body of any HTTP answer within the limits, or
// nothing when none came. Blocking: for a child process or a worker.
std::optional<std::string> fetch(const std::string& url, const Limits& limits, const std::string& extraAuthorities = {});

} // namespace quillmere::ManifestDownload
