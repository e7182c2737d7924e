// Storage engine on the command line, for benchmarks and checks: each subcommand prints JSON.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Commands.h"

namespace quillmere::tool {

void complain(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

void print(const nlohmann::json& out) {
    const std::string text = out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

namespace {

constexpr std::array commands{
    Command{"scan", "scan DIR [--no-duplicates] [--largest N] [--parallel-depth N] [--home PATH] [--full]",
            scanCommand},
    Command{"list", "list DIR", listCommand},
    Command{"apps", "apps", appsCommand},
    Command{"verdict", "verdict PATH", verdictCommand},
    Command{"trash", "trash PATH... [--permanently]", trashCommand},
    Command{"empty-trash", "empty-trash [--root DIR]", emptyTrashCommand},
    Command{"clean-scan", "clean-scan ID", cleanScanCommand},
    Command{"clean-run", "clean-run ID", cleanRunCommand},
};

int usage() {
    complain("usage: quillmere-storage COMMAND [ARGS]");
    for (const auto& command : commands) complain(std::string("  ") + std::string(command.usage));
    return 2;
}

} // namespace
} // namespace quillmere::tool

int main(int argc, char** argv) {
    using namespace quillmere::tool;
    if (argc < 2) return usage();
    const std::string_view name = argv[1];
    std::vector<std::string_view> args(argv + 2, argv + argc);
    for (const auto& command : commands)
        if (command.name == name) return command.run(args);
    complain(std::string("unknown command: ") + std::string(name));
    return usage();
}
