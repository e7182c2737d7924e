/*
 * Extracts a processor name from cpuinfo text: readBrand loads the file under the given root, and
 * brand tries its two keys in turn through firstValue.
 */
#include "Platform/Linux/CPUInfo.h"

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::CPUInfo {

namespace {

std::optional<std::string> firstValue(std::string_view cpuinfo, std::string_view key) {
    std::optional<std::string> found;
    TextLines::forEach(cpuinfo, [&](std::string_view line) {
        // The callback cannot end the walk, so later lines are skipped here; the key may recur for
        // each processor.
        if (found) return;
        auto colon = line.find(':');
        if (colon == std::string_view::npos || Text::trim(line.substr(0, colon)) != key) return;
        std::string collapsed;
        for (auto word : TextLines::fields(Text::trim(line.substr(colon + 1)))) {
            if (!collapsed.empty()) collapsed.push_back(' ');
            collapsed.append(word);
        }
        // A key with a blank value leaves found unset, so a later line with the same key can still
        // supply it.
        if (!collapsed.empty()) found = std::move(collapsed);
    });
    return found;
}

} // namespace

std::optional<std::string> brand(std::string_view cpuinfo) {
    if (auto name = firstValue(cpuinfo, "model name")) return name;
    return firstValue(cpuinfo, "Hardware");
}

std::optional<std::string> readBrand(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/cpuinfo"), 8 << 20);
    if (!text) return std::nullopt;
    return brand(*text);
}

} // namespace quillmere::CPUInfo
