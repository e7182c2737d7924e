/*
 * Builds a path under /proc/sys from a dotted kernel name and reads that file as text or as one
 * integer, and takes the boot time, uptime and swap figures from other kernel files. The readers
 * share no state, so they can be called in any order, and the root argument decides which file
 * tree they look in. A file that cannot be read or a value that does not parse gives an absent
 * result rather than a zero.
 */
#include "Platform/Sysctl.h"

#include <algorithm>
#include <charconv>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/MemInfo.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::Sysctl {

namespace {

std::optional<std::string> pathOf(std::string_view name, const FsRoot& root) {
    std::string path = "/proc/sys";
    if (name.empty()) return std::nullopt;
    size_t pos = 0;
    // The bound includes name.size() so that a trailing dot is caught: "vm." comes round again at
    // 3, finds an empty part and is refused.
    while (pos <= name.size()) {
        size_t dot = name.find('.', pos);
        if (dot == std::string_view::npos) dot = name.size();
        std::string_view part = name.substr(pos, dot - pos);
        if (part.empty() || part.find('/') != std::string_view::npos || part.find('\0') != std::string_view::npos)
            return std::nullopt;
        path.push_back('/');
        path.append(part);
        pos = dot + 1;
    }
    return root.join(path);
}

} // namespace

std::optional<std::string> string(std::string_view name, const FsRoot& root) {
    auto path = pathOf(name, root);
    if (!path) return std::nullopt;
    auto text = FileRead::file(*path, 64 * 1024);
    if (!text) return std::nullopt;
    if (!text->empty() && text->back() == '\n') text->pop_back();
    return text;
}

std::optional<int64_t> integer(std::string_view name, const FsRoot& root) {
    auto text = string(name, root);
    if (!text) return std::nullopt;
    std::string_view digits = Text::trim(*text);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // "12abc" or "4 4 1 7" is not one integer.
    if (ec != std::errc() || digits.empty() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<Date> bootTime(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/stat"), 4 << 20);
    if (!text) return std::nullopt;
    std::optional<Date> found;
    TextLines::forEach(*text, [&](std::string_view line) {
        // The first "btime " line that parses wins; later lines are skipped.
        if (found || !line.starts_with("btime ")) return;
        if (auto seconds = Text::parseInt(line.substr(6))) found = static_cast<Date>(*seconds);
    });
    return found;
}

std::optional<double> uptime(const FsRoot& root) {
    auto line = FileRead::firstLine(root.join("/proc/uptime"));
    if (!line) return std::nullopt;
    auto seconds = Text::parseDouble(*line);
    if (!seconds || *seconds < 0) return std::nullopt;
    return seconds;
}

std::optional<SwapUsage> swapUsage(const FsRoot& root) {
    auto info = MemInfo::read(root);
    if (!info) return std::nullopt;
    auto total = info->bytes("SwapTotal");
    auto free = info->bytes("SwapFree");
    if (!total || !free) return std::nullopt;
    // Free is capped at the total so that the unsigned subtraction below cannot wrap: a total of
    // 100 with 120 free gives 100 available and 0 used.
    const uint64_t available = std::min(*free, *total);
    return SwapUsage{.total = *total, .available = available, .used = *total - available};
}

} // namespace quillmere::Sysctl
