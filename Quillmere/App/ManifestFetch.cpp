/*
 * Lets the program run as its own download helper. serveIfAsked() either does the fetch and hands
 * back an exit code, or notes that the program can be started this way, which servesHere() then
 * reports.
 */
#include "App/ManifestFetch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Updates/ManifestDownload.h"

namespace quillmere::ManifestFetch {

namespace {

// Stays false in a program whose main() never calls serveIfAsked().
bool registered = false;

bool positive(const char* text, long long& into) {
    char* end = nullptr;
    into = std::strtoll(text, &end, 10);
    // The whole word must be a number above zero: "30s", "0" and an empty word are refused.
    return end != text && *end == '\0' && into > 0;
}

std::string standardInput() {
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            // Input over 1 MiB is dropped whole rather than cut short.
            if (out.size() > (1u << 20)) return {};
        } else if (n == 0 || errno != EINTR) {
            return out;
        }
    }
}

int fetch(int argc, char** argv) {
    long long idleMs = 0, deadlineMs = 0, limit = 0;
    // Six words: the program, the argument that selects this mode, the URL and three limits.
    if (argc != 6 || !positive(argv[3], idleMs) || !positive(argv[4], deadlineMs) || !positive(argv[5], limit)) return 2;
    const std::string url = argv[2];
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return 2;
    const std::string authorities = standardInput();

    const auto body = ManifestDownload::fetch(url, {.idleMs = idleMs, .deadlineMs = deadlineMs,
                                                    .maxBytes = static_cast<size_t>(limit)}, authorities);
    if (!body) return 1;
    const bool written = std::fwrite(body->data(), 1, body->size(), stdout) == body->size();
    // Buffered output may fail only when flushed, so success is reported after that.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

std::optional<int> serveIfAsked(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kArgument) == 0) return fetch(argc, argv);
    registered = true;
    return std::nullopt;
}

bool servesHere() { return registered; }

} // namespace quillmere::ManifestFetch
