/*
 * Gathers the operating system's name, its logo and whether the chassis is portable from
 * os-release and DMI under a given root, with a fallback for missing values.
 */
#include "Features/Overview/MachineFacts.h"

#include <array>

#include "Platform/Linux/DMI.h"
#include "Platform/Linux/OSRelease.h"

namespace quillmere::MachineFacts {

// Compares the text exactly, so an empty or padded value such as "08" is not portable.
bool isPortable(std::string_view chassisType) {
    static constexpr std::array<std::string_view, 7> kPortable{"8", "9", "10", "14", "30", "31", "32"};
    for (auto type : kPortable)
        if (type == chassisType) return true;
    return false;
}

OverviewPresenter::Machine read(const FsRoot& root) {
    OverviewPresenter::Machine machine;
    const auto release = OSRelease::read(root);
    const auto pretty = release.find("PRETTY_NAME");
    machine.osName = pretty != release.end() && !pretty->second.empty() ? pretty->second : "Linux";
    // A missing or empty LOGO leaves the field at its default.
    if (const auto logo = release.find("LOGO"); logo != release.end() && !logo->second.empty()) machine.logo = logo->second;
    machine.portable = isPortable(DMI::field("chassis_type", root).value_or(""));
    return machine;
}

} // namespace quillmere::MachineFacts
