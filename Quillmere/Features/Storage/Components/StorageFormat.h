#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Utilities/Time.h"

// The texts the storage screens share besides sizes: a path as seen from home, and how long ago
// something happened. Sizes go through Formatters::storage.
//
//   StorageFormat::abbreviated("/home/robin/Downloads")  → "~/Downloads"
//   StorageFormat::ago(entry.modified)                   → "3 days ago", "—" when absent
namespace quillmere::StorageFormat {

// "~" for home itself, "~/rest" for a path below it; any other path (a sibling such as
// "/home/robin2", a relative path) unchanged. The one-argument form uses the process's home.
std::string abbreviated(std::string_view path, std::string_view home);
std::string abbreviated(std::string_view path);

// "—" without a date; "Just now" within a minute of `now` or for a date ahead of it; else English
// wording with whole unit names: "5 minutes ago", "yesterday", "last week", "3 months ago". The
// texts that follow a label keep this wording as it is ("Analyzed Just now").
std::string ago(std::optional<Date> date, Date now);
std::string ago(std::optional<Date> date);

} // namespace quillmere::StorageFormat
