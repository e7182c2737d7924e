#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "Platform/Command.h"
#include "support/OrdinaryUser.h"
#include "support/TempDir.h"

namespace quillmere::test {

struct ToolRun {
    int status = -1; // -1 when the tool did not exit by itself (a crash, a signal, a timeout)
    nlohmann::json out;
    std::string text; // what it printed, standard error too when asked for
};

// One of our tools (build/tools/NAME) with a temporary home and XDG folders, never the real ones.
// With `errors`, standard error is read with the output, and `out` is left empty. With
// `ordinaryUser`, run under root, it runs as that user through setpriv, as a user would start it.
inline ToolRun runTool(const std::string& name, const std::string& home, const std::vector<std::string>& arguments,
                       bool errors = false, bool ordinaryUser = false) {
    std::string tool = std::string(QUILLMERE_TOOLS_DIR) + "/" + name;
    // The build folder may lie where the user cannot enter (a clone under /root): they run a copy.
    TempDir copy;
    if (ordinaryUser && ::geteuid() == 0) {
        namespace fs = std::filesystem;
        fs::permissions(copy.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        fs::copy_file(tool, copy / name);
        tool = copy / name;
    }
    std::vector<std::string> all{"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                                 "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache", tool};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::string program = "/usr/bin/env";
    if (ordinaryUser && ::geteuid() == 0) {
        const std::string id = std::to_string(kNobody);
        all.insert(all.begin(), {"--reuid=" + id, "--regid=" + id, "--clear-groups", program});
        program = "/usr/bin/setpriv";
    }
    const auto result = Command::execute(program, all, 120, {},
                                         errors ? Command::StandardError::intoOutput : Command::StandardError::discard);
    if (!result || !result->exitStatus) return {};
    return {.status = *result->exitStatus,
            .out = errors ? nlohmann::json() : nlohmann::json::parse(result->output, nullptr, false),
            .text = result->output};
}

} // namespace quillmere::test
