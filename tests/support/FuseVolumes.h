#pragma once

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/PrivateMounts.h"

namespace quillmere::test {

// The FAT family as a plugged-in stick is often mounted: through FUSE, whose rename cannot refuse
// to replace, on a file system without hard links. NTFS through ntfs-3g keeps its inode numbers.
enum class FuseVolume { exfat, fat, ntfs };

inline const char* nameOf(FuseVolume kind) {
    return kind == FuseVolume::exfat ? "exFAT" : kind == FuseVolume::fat ? "FAT" : "NTFS";
}

inline int sbinShell(const std::string& command) {
    return std::system(("PATH=/usr/sbin:/sbin:/usr/bin:/bin; { " + command + "; } >/dev/null 2>&1").c_str());
}

// Why no volume of the kind can be made here, or empty when one can.
inline std::string fuseVolumeMissing(FuseVolume kind) {
    if (::geteuid() != 0) return "mounting needs root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse here";
    const std::string tools = kind == FuseVolume::exfat ? "mkfs.exfat mount.exfat-fuse"
                              : kind == FuseVolume::fat ? "mkfs.vfat fusefat"
                                                        : "mkntfs ntfs-3g";
    if (sbinShell("for tool in " + tools + "; do command -v $tool || exit 1; done") != 0)
        return tools + " not installed (scripts/install-deps)";
    return {};
}

// The processes whose parent is this one.
inline std::set<pid_t> childProcesses() {
    std::set<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // "pid (name) state ppid …", the name possibly holding spaces and parentheses itself.
        const auto end = stat.rfind(')');
        if (end == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) == 2 && parent == ::getpid())
            children.insert(std::stoi(name));
    }
    return children;
}

// A 16 MiB volume made in `image` and mounted at `folder` in the calling child's own mount
// namespace (withPrivateMounts): exFAT on a loop device, as its driver wants a block device, FAT
// and NTFS straight from the file. Unmounted when the object goes, which ends the driver too.
class FuseMount {
public:
    FuseMount(FuseVolume kind, const std::string& image, const std::string& folder) : folder_(folder) {
        // The drivers leave their starter behind: they become this process's children, to be
        // waited for once unmounted (fusefat writes its tables only then).
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        const std::string made = kind == FuseVolume::exfat ? "mkfs.exfat '" + image + "'"
                                 : kind == FuseVolume::fat ? "mkfs.vfat '" + image + "'"
                                                           // mkntfs takes its serial from the clock
                                                           : "mkntfs -F -f -q '" + image + "' && ntfslabel --new-serial '" + image + "'";
        mount_ = kind == FuseVolume::exfat ? "mount -t exfat-fuse -o loop '" + image + "' '" + folder + "'"
                 : kind == FuseVolume::fat ? "fusefat -o rw+ '" + image + "' '" + folder + "'"
                                           : "ntfs-3g '" + image + "' '" + folder + "'";
        attach("truncate -s 16M '" + image + "' && " + made + " && " + mount_);
    }
    ~FuseMount() { detach(); }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool mounted() const { return mounted_; }
    // Unmounted and mounted again from the same image, as a stick unplugged and plugged in: the
    // driver starts afresh, with nothing it knew of the files before.
    bool remount() {
        detach();
        attach(mount_);
        return mounted_;
    }

private:
    void attach(const std::string& command) {
        const std::set<pid_t> before = childProcesses();
        const int status = sbinShell(command);
        for (const pid_t child : childProcesses())
            if (!before.contains(child)) drivers_.push_back(child);
        if (status != 0) return;
        attached_ = true;
        constexpr long kFuseMagic = 0x65735546;
        struct statfs fs {};
        mounted_ = ::statfs(folder_.c_str(), &fs) == 0 && fs.f_type == kFuseMagic;
    }
    void detach() {
        if (attached_ && ::umount(folder_.c_str()) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
        attached_ = mounted_ = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (const pid_t driver : drivers_)
            while (::waitpid(driver, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        drivers_.clear();
    }

    std::string folder_;
    std::string mount_;
    std::vector<pid_t> drivers_;
    bool attached_ = false;
    bool mounted_ = false;
};

// Checks made in a forked child, where a test's own assertions don't reach: each failure is told
// on standard error, and the child's answer is 0 only when none failed.
struct ChildChecks {
    std::string label;
    int failed = 0;

    void operator()(bool ok, const std::string& what) {
        if (!ok) std::fprintf(stderr, "%s: %s\n", label.c_str(), what.c_str());
        failed += !ok;
    }
    int status() const { return failed == 0 ? 0 : 11; }
};

// Runs `body` once for each kind of volume (the FAT family unless `kinds` says otherwise), in a
// child with a mount namespace of its own and a fresh volume mounted at `dir`/<kind>; its answer is
// the child's status (0: passed). The kinds that could not be tried here are left out, and why is
// added to `skipped`.
inline std::vector<std::pair<FuseVolume, int>> onFuseVolumes(
    const std::string& dir, const std::function<int(FuseVolume, const std::string& volume, FuseMount&)>& body,
    std::string& skipped, const std::vector<FuseVolume>& kinds = {FuseVolume::exfat, FuseVolume::fat}) {
    std::vector<std::pair<FuseVolume, int>> runs;
    for (const auto kind : kinds) {
        const std::string name = nameOf(kind);
        std::string missing = fuseVolumeMissing(kind);
        if (missing.empty()) {
            const std::string volume = dir + "/" + name;
            ::mkdir(volume.c_str(), 0755);
            const int status = withPrivateMounts([&] {
                FuseMount mount(kind, dir + "/" + name + ".img", volume);
                return mount.mounted() ? body(kind, volume, mount) : 10;
            });
            if (status == kNoPrivateMounts) missing = noPrivateMountsReason();
            else if (status == 10) missing = "no volume could be mounted here (a loop device?)";
            else runs.emplace_back(kind, status);
        }
        if (!missing.empty()) skipped += name + ": " + missing + "; ";
    }
    return runs;
}

inline std::vector<std::pair<FuseVolume, int>> onFuseVolumes(
    const std::string& dir, const std::function<int(FuseVolume, const std::string& volume)>& body, std::string& skipped,
    const std::vector<FuseVolume>& kinds = {FuseVolume::exfat, FuseVolume::fat}) {
    return onFuseVolumes(
        dir, [&](FuseVolume kind, const std::string& volume, FuseMount&) { return body(kind, volume); }, skipped, kinds);
}

} // namespace quillmere::test
