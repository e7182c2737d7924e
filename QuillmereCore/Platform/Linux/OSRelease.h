#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/FsRoot.h"

// The distribution's description of itself (os-release: /etc, else /usr/lib).
namespace quillmere::OSRelease {

// KEY=value lines; values may be quoted in single or double quotes (shell style, with
// backslash escapes in double quotes); comments and malformed lines are skipped.
std::map<std::string, std::string, std::less<>> parse(std::string_view text);
// Empty when neither file can be read.
std::map<std::string, std::string, std::less<>> read(const FsRoot& root = {});
// "Debian GNU/Linux 12 (bookworm)"; absent when missing or blank.
std::optional<std::string> prettyName(const FsRoot& root = {});

} // namespace quillmere::OSRelease
