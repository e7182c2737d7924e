#pragma once

#include <optional>

namespace quillmere::ManifestFetch {

// The argument that turns the program into a short-lived child fetching the release manifest.
// The check runs there so that the TLS stack, some 4.5 MB once loaded, never stays resident in
// the monitor itself.
//
// Child: <program> --fetch-release-manifest URL IDLE_MS DEADLINE_MS MAX_BYTES, with extra
// authorities (PEM, for tests) on standard input. It fetches with libcurl, through the proxies
// the environment names, writes the answer's body to standard output and exits 0 when the server
// answered within the limits, 1 otherwise (2: arguments it cannot use).
inline constexpr char kArgument[] = "--fetch-release-manifest";

// Called first thing in main(): runs the fetch and returns its exit code when the program was
// started as the child; otherwise returns nothing and records that this program can serve as its
// own fetcher.
std::optional<int> serveIfAsked(int argc, char** argv);

// Whether this program called serveIfAsked, so starting itself as the child is safe.
bool servesHere();

} // namespace quillmere::ManifestFetch
