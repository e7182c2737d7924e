#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillmere {

// Which list the Large Files tab shows; the raw value is its label and its identity.
enum class FilesMode { largest, old, duplicates, apps };

inline constexpr std::array allFilesModes{FilesMode::largest, FilesMode::old, FilesMode::duplicates, FilesMode::apps};

std::string_view toString(FilesMode mode);
// Exact labels only.
std::optional<FilesMode> filesModeFromString(std::string_view label);

} // namespace quillmere
