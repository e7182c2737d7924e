/*
 * Follows a device number's sysfs link to its device folder, then answers from the path alone or,
 * failing that, from the disk's removable flag.
 */
#include "Platform/Linux/BlockDevices.h"

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <sys/stat.h>

#include "Platform/Linux/FileRead.h"

namespace quillmere::BlockDevices {

bool isEjectable(uint32_t major, uint32_t minor, const FsRoot& root) {
    namespace fs = std::filesystem;
    const std::string linkPath = fmt::format("/sys/dev/block/{}:{}", major, minor);
    auto target = FileRead::link(root.join(linkPath));
    if (!target) return false;
    // The link is relative to /sys/dev/block ("../../devices/…/block/sdb/sdb1").
    fs::path device = fs::path(*target).is_absolute() ? fs::path(*target) : fs::path("/sys/dev/block") / *target;
    device = device.lexically_normal();
    if (device.string().find("/usb") != std::string::npos) return true;
    struct stat st {};
    // The partition test succeeds only in a partition's folder, and the flag belongs to the whole
    // disk, so .../block/sdb/sdb1 steps up to .../block/sdb.
    fs::path disk = ::stat(root.join((device / "partition").string()).c_str(), &st) == 0 ? device.parent_path() : device;
    return FileRead::integer(root.join((disk / "removable").string())) == 1;
}

} // namespace quillmere::BlockDevices
