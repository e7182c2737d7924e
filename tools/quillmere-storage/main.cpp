// Storage engine on the command line, for benchmarks and checks: each subcommand prints JSON.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Commands.h"

namespace quillmere::tool {

void complain(std::string_view text) {
    // A string_view need not end in a zero byte, so the length is passed along.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

void print(const nlohmann::json& out) {
    // The default handler throws on invalid UTF-8, which would end the command without its output;
    // replace carries on. The false keeps valid non-ASCII characters as they are instead of
    // writing escapes.
    const std::string text = out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

namespace {

// Both the lookup in main and the usage text walk this table, so an entry added here can be run
// and is listed, in this order.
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

// To standard output when asked for, to standard error after a mistake.
int usage(bool asked = false) {
    std::string text = "usage: quillmere-storage COMMAND [ARGS]\n";
    for (const auto& command : commands) text += "  " + std::string(command.usage) + "\n";
    text += "Each command prints JSON. trash and empty-trash exit 1 when something stayed (a failure, something "
            "mounted inside, a volume that didn't answer), verdict when the path is refused, clean-run when the tool "
            "failed, scan when the folder can't be read; 2 means arguments it doesn't take.\n";
    std::fputs(text.c_str(), asked ? stdout : stderr);
    return asked ? 0 : 2;
}

} // namespace
} // namespace quillmere::tool

int main(int argc, char** argv) {
    using namespace quillmere::tool;
    // Must come before argv[1] is read. It also keeps argv + 2 within bounds further down: with
    // argc 2 the vector is simply empty.
    if (argc < 2) return usage();
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") return usage(true);
    std::vector<std::string_view> args(argv + 2, argv + argc);
    for (const auto& command : commands)
        if (command.name == name) return command.run(args);
    // Reached only when no name matched exactly, since a match returns the subcommand's own
    // status; usage() then gives 2.
    complain(std::string("unknown command: ") + std::string(name));
    return usage();
}
