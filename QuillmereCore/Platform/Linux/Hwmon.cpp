/*
 * Lists the hwmon devices of a root folder with their sensor numbers, and reads single values from
 * paths built on those folders. Only names and numbers are gathered in the listing; no temperature
 * or fan speed is read until a caller asks.
 */
#include "Platform/Linux/Hwmon.h"

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"

namespace quillmere::Hwmon {

std::vector<HwmonDevice> devices(const FsRoot& root) {
    std::vector<HwmonDevice> out;
    const std::string base = root.join("/sys/class/hwmon");
    for (const auto& entry : DirList::indexed(base, "hwmon")) {
        std::string folder = base + "/" + entry.name;
        auto name = FileRead::firstLine(folder + "/name");
        if (!name || name->empty()) continue;
        HwmonDevice device{.index = entry.index, .name = *name, .folder = folder};
        for (const auto& t : DirList::indexed(folder, "temp", "_input")) device.temperatures.push_back(t.index);
        for (const auto& f : DirList::indexed(folder, "fan", "_input")) device.fans.push_back(f.index);
        out.push_back(std::move(device));
    }
    return out;
}

std::optional<double> celsius(const std::string& path) {
    auto milli = FileRead::integer(path);
    if (!milli) return std::nullopt;
    // A file holding 45500 gives 45.5.
    return static_cast<double>(*milli) / 1000.0;
}

bool isSuspended(const std::string& folder) {
    // An unreadable status is an absent value, which never equals the text, so such a device
    // counts as awake.
    return FileRead::firstLine(folder + "/device/power/runtime_status") == "suspended";
}

} // namespace quillmere::Hwmon
