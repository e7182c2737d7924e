#include "Platform/Linux/NetDev.h"

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::NetDev {

std::vector<NetDevEntry> parse(std::string_view text) {
    std::vector<NetDevEntry> out;
    TextLines::forEach(text, [&](std::string_view line) {
        // "  eth0: rxbytes packets errs drop fifo frame compressed multicast txbytes …"; long
        // names leave no blank after the colon. Interface names never hold a colon.
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view name = Text::trim(line.substr(0, colon));
        if (name.empty() || name.find('|') != std::string_view::npos) return;
        auto f = TextLines::fields(line.substr(colon + 1));
        if (f.size() < 9) return;
        auto rx = Text::parseUInt(f[0]);
        auto tx = Text::parseUInt(f[8]);
        if (!rx || !tx) return;
        out.push_back(NetDevEntry{.name = std::string(name), .rxBytes = *rx, .txBytes = *tx});
    });
    return out;
}

std::vector<NetDevEntry> read(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/net/dev"), 4 << 20);
    if (!text) return {};
    return parse(*text);
}

} // namespace quillmere::NetDev
