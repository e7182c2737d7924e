#pragma once

#include <array>
#include <string_view>

// The file extensions (lower case, without the dot) that mean the same kind of file to the
// storage screens and to the organizer, written once for both. Each adds only what it alone
// files there: the storage screens bundles, project files and disk images.
namespace quillmere::FileTypes {

inline constexpr std::array<std::string_view, 21> images{"jpg", "jpeg", "png", "gif", "heic", "heif", "webp",
                                                         "tif", "tiff", "bmp",  "svg", "raw",  "cr2",  "cr3",
                                                         "nef", "arw",  "dng", "ico",  "avif", "jfif", "icns"};
inline constexpr std::array<std::string_view, 13> videos{"mp4", "mov", "m4v", "mkv", "avi", "wmv", "flv",
                                                         "webm", "mpg", "mpeg", "3gp", "mts", "m2ts"};
inline constexpr std::array<std::string_view, 13> audio{"mp3", "m4a", "wav", "aac", "flac", "aiff", "aif",
                                                        "ogg", "opus", "wma", "caf", "mid", "midi"};
inline constexpr std::array<std::string_view, 15> archives{"zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "tbz",
                                                           "xz",  "txz", "zst", "lz", "cab", "cpio", "z"};
// Files that install software, on this system and on others.
inline constexpr std::array<std::string_view, 13> installers{"dmg", "pkg", "mpkg", "iso", "exe", "msi", "deb",
                                                             "rpm", "apk", "appimage", "flatpakref", "flatpak",
                                                             "snap"};

} // namespace quillmere::FileTypes
