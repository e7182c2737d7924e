#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The release manifest ("downloads/latest.json" on the site): the newest version and where to get it.
struct UpdateInfo {
    std::string version;
    std::string file; // absolute, or relative to the site's root
    std::optional<std::string> notes;
    std::optional<std::string> minimumMacOS; // kept as read; Quillmere has no use for it

    bool operator==(const UpdateInfo&) const = default;

    // Absent when the body is not JSON, not an object, lacks "version" or "file", or has a
    // member of the wrong type; an absent or null optional member reads as absent.
    static std::optional<UpdateInfo> decode(std::string_view body);

    // Whether this release is strictly later than `other`; missing parts count as 0, so
    // "1.2" and "1.2.0" are the same version.
    bool isNewer(std::string_view other) const;

    // `file` resolved against `base` (the site's root), only when it is https on the site's own
    // host: a download elsewhere, or over plain http, is never offered.
    std::optional<std::string> downloadURL(const std::string& base) const;

    // One number per dot-separated piece (empty pieces dropped): the digits a piece starts with,
    // after any leading letters, so "v1.3" is [1, 3] and "1.2b3" is [1, 2]. A piece without
    // digits, or too large for 64 bits, is 0.
    static std::vector<int64_t> versionParts(std::string_view version);
};

} // namespace quillmere
