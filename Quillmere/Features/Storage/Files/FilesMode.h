#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillmere {

// The lists of the large-files tab; the raw value is the segment's title.
enum class FilesMode { largest, old, duplicates, apps };

inline constexpr std::array allFilesModes{FilesMode::largest, FilesMode::old, FilesMode::duplicates, FilesMode::apps};

std::string_view toString(FilesMode mode);
std::optional<FilesMode> filesModeFromString(std::string_view text);

} // namespace quillmere
