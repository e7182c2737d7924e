#pragma once

#include <string>
#include <string_view>

#include "Utilities/PathComponents.h"

namespace quillmere {

namespace RealPath {
// "." and empty components dropped, ".." taken back, no trailing slash; "/" when nothing is left.
std::string standardized(std::string_view path);
// Every link resolved in the part of a standardized path that exists; the rest appended as written.
std::string resolved(const std::string& standard);
} // namespace RealPath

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
    // Whether a standardized path is home or lies below it, in either form.
    bool holds(std::string_view path) const { return atOrBelow(path, given) || atOrBelow(path, real); }
    // Whether the path lies in home as written from its real form only.
    bool writtenFromReal(std::string_view path) const { return !atOrBelow(path, given) && atOrBelow(path, real); }
    // Whether the folder holds home, in either form (the way to it, as /var holds /var/home/u).
    bool isHeldBy(std::string_view folder) const { return atOrBelow(given, folder) || atOrBelow(real, folder); }
};

} // namespace quillmere
