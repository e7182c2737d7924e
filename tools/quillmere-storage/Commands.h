#pragma once

#include <span>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quillmere::tool {

// One subcommand: its arguments after the subcommand's name; returns the exit status
// (0 done, 1 failed, 2 bad arguments).
using CommandFunction = int (*)(std::span<const std::string_view> args);

struct Command {
    std::string_view name;
    std::string_view usage;
    CommandFunction run;
};

int scanCommand(std::span<const std::string_view> args);
int listCommand(std::span<const std::string_view> args);
int appsCommand(std::span<const std::string_view> args);
int verdictCommand(std::span<const std::string_view> args);
int trashCommand(std::span<const std::string_view> args);
int emptyTrashCommand(std::span<const std::string_view> args);
int cleanScanCommand(std::span<const std::string_view> args);
int cleanRunCommand(std::span<const std::string_view> args);

// Prints a line to standard error.
void complain(std::string_view text);
// Prints JSON to standard output. Bytes of a name that are not UTF-8 show as U+FFFD: such names
// are common on old archives and foreign disks, and must never stop the output.
void print(const nlohmann::json& out);

} // namespace quillmere::tool
