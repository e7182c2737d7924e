/*
 * Turns the lines of /proc/meminfo into a map from name to number, skipping those that don't
 * parse, and lets read refuse a text without MemTotal.
 */
#include "Platform/Linux/MemInfo.h"

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/ByteUnits.h"
#include "Utilities/Saturating.h"
#include "Utilities/TextNumbers.h"

namespace quillmere {

MemInfo MemInfo::parse(std::string_view text) {
    MemInfo info;
    TextLines::forEach(text, [&](std::string_view line) {
        auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        auto f = TextLines::fields(line.substr(colon + 1));
        if (f.empty()) return;
        auto value = Text::parseUInt(f[0]);
        if (!value) return;
        uint64_t bytes = *value;
        // "16 kB" becomes 16,384, while a line without the unit, such as a count of huge pages,
        // keeps its plain number.
        if (f.size() > 1 && f[1] == "kB") bytes = Saturating::multiply(*value, ByteUnits::KiB);
        // emplace keeps the first value when a name comes twice.
        info.values.emplace(std::string(Text::trim(line.substr(0, colon))), bytes);
    });
    return info;
}

std::optional<MemInfo> MemInfo::read(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/meminfo"), 64 * 1024);
    if (!text) return std::nullopt;
    MemInfo info = parse(*text);
    // Only presence is asked: a MemTotal of 0 passes.
    if (!info.bytes("MemTotal")) return std::nullopt;
    return info;
}

} // namespace quillmere
