/*
 * Lists power supplies from sysfs. list() fills in the identifying fields once, while text() and
 * integer() go back to the attribute's file under the stored folder on each call.
 */
#include "Platform/Linux/PowerSupply.h"

#include <algorithm>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"

namespace quillmere {

std::optional<std::string> PowerSupply::text(const char* attribute) const {
    return FileRead::firstLine(folder + "/" + attribute);
}

std::optional<int64_t> PowerSupply::integer(const char* attribute) const {
    return FileRead::integer(folder + "/" + attribute);
}

namespace PowerSupplies {

std::vector<PowerSupply> list(const FsRoot& root) {
    std::vector<PowerSupply> out;
    const std::string base = root.join("/sys/class/power_supply");
    auto names = DirList::names(base);
    std::sort(names.begin(), names.end());
    for (auto& name : names) {
        // The folder must be set before text() is called, which builds its path from it.
        PowerSupply supply{.name = name, .folder = base + "/" + name};
        auto type = supply.text("type");
        if (!type || type->empty()) continue;
        supply.type = *type;
        // Stays absent when unreadable, which isSystemBattery() accepts as the machine's own.
        supply.scope = supply.text("scope");
        out.push_back(std::move(supply));
    }
    return out;
}

} // namespace PowerSupplies
} // namespace quillmere
