#pragma once

#include <array>
#include <initializer_list>
#include <string_view>
#include <vector>

// Package formats of Linux desktops. The storage kinds and the organizer both file them as
// installers; apart from these each keeps its own table.
namespace quillmere::FileTypes {

inline constexpr std::array<std::string_view, 6> linuxInstallers{"deb",     "rpm",        "appimage",
                                                                 "flatpak", "flatpakref", "snap"};

// A table's own installer row followed by the Linux package formats.
inline std::vector<std::string_view> withLinuxInstallers(std::initializer_list<std::string_view> own) {
    std::vector<std::string_view> out(own);
    out.insert(out.end(), linuxInstallers.begin(), linuxInstallers.end());
    return out;
}

} // namespace quillmere::FileTypes
