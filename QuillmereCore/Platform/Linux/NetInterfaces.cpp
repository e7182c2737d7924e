/*
 * Lists network interfaces and tells their state and kind from the files and links sysfs keeps for
 * each. `isUp` and `kind` both get the interface's folder from `folderOf` and fall back to false
 * or `other` when it refuses the name. In `kind` the first matching sign wins, so the order of its
 * tests is part of the result.
 */
#include "Platform/Linux/NetInterfaces.h"

#include <algorithm>

#include <sys/stat.h>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/Hex.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::NetInterfaces {

namespace {

// Names come from the kernel, which never gives one with a "/"; refuse them anyway so a name
// can never point outside the interface's folder.
std::optional<std::string> folderOf(const std::string& name, const FsRoot& root) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    return root.join("/sys/class/net/" + name);
}

// lstat doesn't follow links, so a link counts as present even where its target can't be reached.
bool present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> devType(const std::string& folder) {
    auto text = FileRead::file(folder + "/uevent", 64 * 1024);
    if (!text) return std::nullopt;
    std::optional<std::string> found;
    TextLines::forEach(*text, [&](std::string_view line) {
        if (line.starts_with("DEVTYPE=")) found = std::string(Text::trim(line.substr(8)));
    });
    return found;
}

std::optional<std::string> driver(const std::string& folder) {
    auto target = FileRead::link(folder + "/device/driver");
    if (!target) return std::nullopt;
    auto slash = target->rfind('/');
    // The driver's name is the last part of the link's target: "../../bus/pci/drivers/e1000e"
    // gives "e1000e".
    return slash == std::string::npos ? *target : target->substr(slash + 1);
}

} // namespace

std::vector<std::string> names(const FsRoot& root) {
    auto out = DirList::names(root.join("/sys/class/net"));
    std::sort(out.begin(), out.end());
    return out;
}

bool isUp(const std::string& name, const FsRoot& root) {
    constexpr uint64_t kUp = 0x1;
    auto folder = folderOf(name, root);
    if (!folder) return false;
    auto line = FileRead::firstLine(*folder + "/flags");
    if (!line) return false;
    const auto flags = Hex::parsePrefixed(*line);
    // "0x1003" has the lowest bit set and counts as up, "0x1002" does not.
    return flags && (*flags & kUp);
}

InterfaceStats::Kind kind(const std::string& name, const FsRoot& root) {
    using Kind = InterfaceStats::Kind;
    auto folder = folderOf(name, root);
    if (!folder) return Kind::other;
    const auto type = devType(*folder);
    if (type == "wireguard" || present(*folder + "/tun_flags")) return Kind::vpn;
    if (present(*folder + "/wireless") || present(*folder + "/phy80211")) return Kind::wifi;
    const auto drv = driver(*folder);
    if (drv == "thunderbolt-net") return Kind::thunderbolt;
    if (type == "wwan" || drv == "cdc_mbim" || drv == "qmi_wwan") return Kind::cellular;
    // Comes last because Wi-Fi adapters also report type 1 and have a device behind them. The
    // device test keeps out virtual interfaces such as bridges, which share the type.
    if (FileRead::integer(*folder + "/type") == 1 && present(*folder + "/device")) return Kind::ethernet;
    return Kind::other;
}

} // namespace quillmere::NetInterfaces
