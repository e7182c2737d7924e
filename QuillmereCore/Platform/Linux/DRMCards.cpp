/*
 * Lists the graphics cards in sysfs and reads the load of one of them. list() stores each card's
 * folder with the root already joined, so statistics() needs just the card.
 */
#include "Platform/Linux/DRMCards.h"

#include <array>

#include <unistd.h>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Utilities/Hex.h"

namespace quillmere::DRMCards {

namespace {

std::optional<uint16_t> hexId(const std::string& path) {
    auto text = FileRead::firstLine(path);
    if (!text) return std::nullopt;
    return Hex::parsePrefixed<uint16_t>(*text);
}

} // namespace

std::vector<DRMCard> list(const FsRoot& root) {
    std::vector<DRMCard> out;
    const std::string base = root.join("/sys/class/drm");
    for (const auto& entry : DirList::indexed(base, "card")) {
        DRMCard card{.index = entry.index, .folder = base + "/" + entry.name};
        // The last component of the link is the name: "../../bus/pci/drivers/amdgpu" gives
        // "amdgpu". Without a readable link the driver stays empty.
        if (auto target = FileRead::link(card.folder + "/device/driver")) {
            auto slash = target->rfind('/');
            card.driver = slash == std::string::npos ? *target : target->substr(slash + 1);
        }
        card.vendorId = hexId(card.folder + "/device/vendor");
        card.deviceId = hexId(card.folder + "/device/device");
        out.push_back(std::move(card));
    }
    return out;
}

std::optional<DRMStatistics> statistics(const DRMCard& card) {
    const std::string device = card.folder + "/device";
    // The power state has to be read before the busy figure, because asking for that figure would
    // wake the card. access() tests that the file exists without reading it, so a suspended card
    // gets 0 only if it has such a figure.
    if (FileRead::firstLine(device + "/power/runtime_status") == "suspended") {
        if (::access((device + "/gpu_busy_percent").c_str(), F_OK) != 0) return std::nullopt;
        return DRMStatistics{.busyPercent = 0};
    }
    auto busy = FileRead::integer(device + "/gpu_busy_percent");
    if (!busy) return std::nullopt;
    DRMStatistics stats{.busyPercent = static_cast<double>(*busy)};
    // A negative number would become a huge one in the unsigned field, so it is left absent.
    if (auto used = FileRead::integer(device + "/mem_info_vram_used"); used && *used >= 0)
        stats.vramUsed = static_cast<uint64_t>(*used);
    return stats;
}

bool hasClientStatistics(const std::string& driver) {
    static constexpr std::array<std::string_view, 6> drivers = {"amdgpu", "i915", "xe", "msm", "panfrost", "v3d"};
    for (auto name : drivers)
        if (driver == name) return true;
    return false;
}

} // namespace quillmere::DRMCards
