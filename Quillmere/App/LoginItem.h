#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Linux/Env.h"

// Starting Quillmere at login: an XDG autostart entry that runs the program with "--login".
namespace quillmere::LoginItem {

// $XDG_CONFIG_HOME/autostart/quillmere.desktop
std::string entryPath(const Env& env = Env::current());
// The program to start: $APPIMAGE when running from one, else the file this process was started
// from (`selfLink` is the link to it). A file replaced in place while the program ran (a package
// upgrade) counts as the file now at that path; absent when no executable file is there.
std::optional<std::string> programPath(const std::string& selfLink = "/proc/self/exe");

// The Exec value: the program in double quotes, then "--login", escaped for the file.
std::string execLine(std::string_view program);
std::string entryText(std::string_view program);

// Whether the entry exists and is not hidden.
bool isEnabled(const Env& env = Env::current());

// Writes or removes the entry. Throws std::runtime_error with the reason on failure, also when
// there is no program to write.
void set(bool enabled, const Env& env = Env::current(), const std::optional<std::string>& program = programPath());

} // namespace quillmere::LoginItem
