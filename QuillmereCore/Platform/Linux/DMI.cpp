/*
 * Reads single firmware fields from sysfs and recognises filler text in them; field() returns
 * filler like any other value, so a caller that wants a real name passes the result to
 * isPlaceholder().
 */
#include "Platform/Linux/DMI.h"

#include <array>

#include "Platform/Linux/FileRead.h"

namespace quillmere::DMI {

std::optional<std::string> field(std::string_view name, const FsRoot& root) {
    std::string path = root.join("/sys/class/dmi/id/");
    path.append(name);
    auto line = FileRead::firstLine(path);
    if (!line || line->empty()) return std::nullopt;
    return line;
}

bool isPlaceholder(std::string_view value) {
    static constexpr std::array<std::string_view, 3> placeholders{"To Be Filled By O.E.M.", "System Product Name",
                                                                  "Default string"};
    if (value.empty()) return true;
    // The comparison is exact, including case.
    for (auto p : placeholders)
        if (value == p) return true;
    return false;
}

} // namespace quillmere::DMI
