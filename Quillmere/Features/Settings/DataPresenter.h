#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Features/Settings/GeneralPresenter.h"

// The Data tab: what the engine collects, how long the history keeps it, where it lies, and the
// way to delete it.
namespace quillmere::DataPresenter {

using SettingsPresenter::Row;
using GeneralPresenter::Range;

inline constexpr std::string_view kCollection = "Collection";
inline constexpr std::string_view kHistory = "History";
inline constexpr std::string_view kShowInFiles = "Show in Files";
inline constexpr std::string_view kDelete = "Delete…";

Row systemProcesses();  // includeSystemProcesses
Row projectDetection(); // projectDetection
Row idleServers();      // idleThresholdHours, 1 to 24 h
inline constexpr Range kIdleRange{1, 24};
Row keepHistory();      // retentionDays, 1 to 90 days
inline constexpr Range kRetentionRange{1, 90};
Row database();
Row deleteHistory();

// "2 h", "30 days".
std::string hours(int value);
std::string days(int value);

// The history group's footer: where the data folder lies, the home folder written "~", then how
// the minutes age.
std::string historyFooter(std::string_view dataFolder, std::string_view home);
// `path` with `home` written "~" where it starts the path (never inside a longer name).
std::string tildePath(std::string_view path, std::string_view home);
// The database the "Show in Files" button shows: the data folder's "history.sqlite".
std::string databasePath(std::string_view dataFolder);

} // namespace quillmere::DataPresenter
