/*
 * Finds a name to show for a mounted volume: label searches the by-label links for one leading to
 * the device, and displayName falls back to the mount point.
 */
#include "Platform/Linux/VolumeNames.h"

#include <filesystem>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Utilities/Hex.h"

namespace quillmere::VolumeNames {

std::optional<std::string> label(const std::string& devicePath, const FsRoot& root) {
    namespace fs = std::filesystem;
    const std::string folder = root.join("/dev/disk/by-label");
    // Paths are compared as text, without following symlinks, so devicePath must be spelled as the
    // link's target resolves.
    const fs::path wanted = fs::path(devicePath).lexically_normal();
    std::optional<std::string> found;
    for (const auto& name : DirList::names(folder)) {
        auto target = FileRead::link(folder + "/" + name);
        if (!target) continue;
        // Links are relative ("../../sda1"); resolve them as paths below /dev/disk/by-label.
        fs::path resolved = fs::path(*target).is_absolute() ? fs::path(*target)
                                                             : fs::path("/dev/disk/by-label") / *target;
        // "../../sda1" normalises from "/dev/disk/by-label/../../sda1" to "/dev/sda1".
        if (resolved.lexically_normal() == wanted) {
            found = Hex::unescapeBackslashX(name);
            break;
        }
    }
    return found;
}

std::string displayName(const std::string& mountPoint, const std::string& devicePath, const FsRoot& root) {
    if (auto name = label(devicePath, root); name && !name->empty()) return *name;
    if (mountPoint == "/") return "Startup Disk";
    // Trailing slashes go first, or the last component would be empty: "/media/usb/" gives "usb".
    std::string trimmed = mountPoint;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace quillmere::VolumeNames
