#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quillmere {

// The kinds of file the organizer sorts into; the title is also the folder it creates.
enum class FileCategory {
    screenshots,
    screenRecordings,
    images,
    videos,
    audio,
    documents,
    spreadsheets,
    presentations,
    books,
    archives,
    installers,
    design,
    code,
    data,
    fonts,
};

namespace FileCategories {

// Declaration order; every per-category summary follows it.
inline constexpr std::array<FileCategory, 15> allCases{
    FileCategory::screenshots, FileCategory::screenRecordings, FileCategory::images,
    FileCategory::videos,      FileCategory::audio,            FileCategory::documents,
    FileCategory::spreadsheets, FileCategory::presentations,   FileCategory::books,
    FileCategory::archives,    FileCategory::installers,       FileCategory::design,
    FileCategory::code,        FileCategory::data,             FileCategory::fonts};

// Lower-case extension (without the dot) → category; built once. Screenshots and screen
// recordings have no extensions of their own: they are images and videos with a capture name.
const std::unordered_map<std::string, FileCategory>& byExtension();

// Extensions of files still being downloaded or written; such files never move.
const std::unordered_set<std::string>& inProgress();

// Lower-case name prefixes (tested on the name without its extension), in test order.
inline constexpr std::array<std::string_view, 4> screenshotPrefixes{"screenshot", "screen shot", "cleanshot",
                                                                    "simulator screenshot"};
inline constexpr std::array<std::string_view, 2> screenRecordingPrefixes{"screen recording", "cleanshot"};

} // namespace FileCategories

// The title: "Screen Recordings", "Images"…
std::string_view toString(FileCategory category);
// Exactly one of the fifteen titles (letter case counts), else absent.
std::optional<FileCategory> fileCategoryFromString(std::string_view title);
std::string_view symbol(FileCategory category);

} // namespace quillmere
