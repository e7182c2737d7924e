#pragma once

#include <cstdlib>
#include <string>

#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quillmere::test {

// The FAT family as a plugged-in stick is often mounted: through FUSE, whose rename cannot refuse
// to replace, on a file system without hard links.
enum class FuseVolume { exfat, fat };

inline const char* nameOf(FuseVolume kind) { return kind == FuseVolume::exfat ? "exFAT" : "FAT"; }

inline int sbinShell(const std::string& command) {
    return std::system(("PATH=/usr/sbin:/sbin:/usr/bin:/bin; { " + command + "; } >/dev/null 2>&1").c_str());
}

// Why no volume of the kind can be made here, or empty when one can.
inline std::string fuseVolumeMissing(FuseVolume kind) {
    if (::geteuid() != 0) return "mounting needs root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse here";
    const std::string tools = kind == FuseVolume::exfat ? "mkfs.exfat mount.exfat-fuse" : "mkfs.vfat fusefat";
    if (sbinShell("for tool in " + tools + "; do command -v $tool || exit 1; done") != 0)
        return tools + " not installed (scripts/install-deps)";
    return {};
}

// A 16 MiB volume made in `image` and mounted at `folder` in the calling child's own mount
// namespace (withPrivateMounts): exFAT on a loop device, as its driver wants a block device, FAT
// straight from the file. Unmounted when the object goes, which ends the driver too.
class FuseMount {
public:
    FuseMount(FuseVolume kind, const std::string& image, const std::string& folder) : folder_(folder) {
        const std::string made = kind == FuseVolume::exfat ? "mkfs.exfat '" + image + "'" : "mkfs.vfat '" + image + "'";
        const std::string mount = kind == FuseVolume::exfat
                                      ? "mount -t exfat-fuse -o loop '" + image + "' '" + folder + "'"
                                      : "fusefat -o rw+ '" + image + "' '" + folder + "'";
        if (sbinShell("truncate -s 16M '" + image + "' && " + made + " && " + mount) != 0) return;
        attached_ = true;
        constexpr long kFuseMagic = 0x65735546;
        struct statfs fs {};
        mounted_ = ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == kFuseMagic;
    }
    ~FuseMount() {
        if (attached_ && ::umount(folder_.c_str()) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool attached_ = false;
    bool mounted_ = false;
};

} // namespace quillmere::test
