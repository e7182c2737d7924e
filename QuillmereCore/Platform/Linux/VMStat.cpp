/*
 * Extracts the swap-in and swap-out page counters from vmstat text, which readSwap loads and
 * parseSwap scans line by line.
 */
#include "Platform/Linux/VMStat.h"

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::VMStat {

SwapCounters parseSwap(std::string_view text) {
    SwapCounters c;
    TextLines::forEach(text, [&](std::string_view line) {
        // The space ends the name, so "pswpin 42" leaves "42" after 7 characters; an unparsable
        // number counts as 0.
        if (line.starts_with("pswpin ")) c.pswpin = Text::parseUInt(line.substr(7)).value_or(0);
        else if (line.starts_with("pswpout ")) c.pswpout = Text::parseUInt(line.substr(8)).value_or(0);
    });
    return c;
}

std::optional<SwapCounters> readSwap(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/vmstat"), 256 * 1024);
    if (!text) return std::nullopt;
    return parseSwap(*text);
}

} // namespace quillmere::VMStat
