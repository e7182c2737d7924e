#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "Utilities/PathComponents.h"

namespace quillmere {

class VolumeReach;

namespace RealPath {
// "." and empty components dropped, ".." taken back, no trailing slash; "/" when nothing is left.
std::string standardized(std::string_view path);
// Every link resolved in the part of a standardized path that exists; the rest appended as written.
// With `reach`, never past a volume it keeps out of: what lies there is taken as written.
std::string resolved(const std::string& standard, VolumeReach* reach = nullptr);
} // namespace RealPath

// The system's own top folders, each with everything below it. /root is not one: it is the
// administrator's home.
inline constexpr std::array<std::string_view, 21> kSystemFolders{
    "/System", "/Library", "/usr", "/bin",  "/sbin", "/private", "/etc", "/var",  "/opt",  "/Applications", "/boot",
    "/dev",    "/lib",     "/lib32", "/lib64", "/proc", "/run",   "/snap", "/srv", "/sys", "/tmp"};

// The home folder as it is given and where it really is. A home reached through a link (HOME set
// to a link, /home a link to var/home) is home written either way: what lies below either form
// lies in home, and the folders above its real form are no more than the way to it.
struct HomeFolder {
    std::string given; // standardized
    std::string real;  // its links resolved

    static HomeFolder of(std::string_view home) {
        std::string given = RealPath::standardized(home);
        std::string real = RealPath::resolved(given);
        return {.given = std::move(given), .real = std::move(real)};
    }

    bool linked() const { return given != real; }
    // Whether home, in either form, is "/" or one of the system's own folders: then nothing in it
    // is the user's, and no rule for home's folders applies there. A home below one is a home.
    bool isSystemFolder() const {
        auto isOne = [](std::string_view form) {
            return form == "/" || std::find(kSystemFolders.begin(), kSystemFolders.end(), form) != kSystemFolders.end();
        };
        return isOne(given) || isOne(real);
    }
    // Whether a standardized path is home or lies below it, in either form.
    bool holds(std::string_view path) const { return atOrBelow(path, given) || atOrBelow(path, real); }
    // Whether the path lies in home as written from its real form only.
    bool writtenFromReal(std::string_view path) const { return !atOrBelow(path, given) && atOrBelow(path, real); }
    // Whether the folder holds home, in either form (the way to it, as /var holds /var/home/u).
    bool isHeldBy(std::string_view folder) const { return atOrBelow(given, folder) || atOrBelow(real, folder); }
};

} // namespace quillmere
