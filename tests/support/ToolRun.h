#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Command.h"

namespace quillmere::test {

struct ToolRun {
    int status = -1; // -1 when the tool did not exit by itself (a crash, a signal, a timeout)
    nlohmann::json out;
};

// One of our tools (build/tools/NAME) with a temporary home and XDG folders, never the real ones.
inline ToolRun runTool(const std::string& name, const std::string& home, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share",
                                 "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
                                 std::string(QUILLMERE_TOOLS_DIR) + "/" + name};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const auto result = Command::execute("/usr/bin/env", all, 30);
    if (!result || !result->exitStatus) return {};
    return {.status = *result->exitStatus, .out = nlohmann::json::parse(result->output, nullptr, false)};
}

} // namespace quillmere::test
