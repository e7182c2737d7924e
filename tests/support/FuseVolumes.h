#pragma once

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/PrivateMounts.h"
#include "support/SshServer.h"

namespace quillmere::test {

// Volumes through FUSE: the FAT family as a plugged-in stick is often mounted, whose rename cannot
// refuse to replace, on a file system without hard links; NTFS through ntfs-3g, which keeps its
// inode numbers but hands a freed one to the next item made; and a folder of another computer
// through sshfs, whose hard links are new items with numbers of their own, also across a network
// link that can be cut (sshfsNet), every look asked of the server. To hold them against: the
// kernel's own ext4 (an image on a loop device, as a stick formatted so) and tmpfs, which keep
// inode numbers and birth times.
enum class FuseVolume { exfat, fat, ntfs, sshfs, sshfsNet, ext4, tmpfs };
inline const std::vector<FuseVolume> kFatVolumes{FuseVolume::exfat, FuseVolume::fat};
inline const std::vector<FuseVolume> kEveryFuseVolume{FuseVolume::exfat, FuseVolume::fat, FuseVolume::sshfs};
inline const std::vector<FuseVolume> kEveryVolume{FuseVolume::ext4, FuseVolume::tmpfs, FuseVolume::exfat,
                                                  FuseVolume::fat, FuseVolume::ntfs, FuseVolume::sshfs};

inline const char* nameOf(FuseVolume kind) {
    switch (kind) {
    case FuseVolume::exfat: return "exFAT";
    case FuseVolume::fat: return "FAT";
    case FuseVolume::ntfs: return "NTFS";
    case FuseVolume::sshfs: return "sshfs";
    case FuseVolume::sshfsNet: return "sshfs-net";
    case FuseVolume::ext4: return "ext4";
    case FuseVolume::tmpfs: return "tmpfs";
    }
    return "";
}

inline int sbinShell(const std::string& command) {
    return std::system(("PATH=/usr/sbin:/sbin:/usr/bin:/bin; { " + command + "; } >/dev/null 2>&1").c_str());
}

inline bool isSshfs(FuseVolume kind) { return kind == FuseVolume::sshfs || kind == FuseVolume::sshfsNet; }

// Why no volume of the kind can be made here, or empty when one can.
inline std::string fuseVolumeMissing(FuseVolume kind) {
    if (::geteuid() != 0) return "mounting needs root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse here";
    if (isSshfs(kind)) {
        if (installedProgram("sshfs").empty()) return "sshfs not installed (scripts/install-deps)";
        if (kind == FuseVolume::sshfsNet) {
            for (const char* program : {"ip", "nsenter", "nft"})
                if (installedProgram(program).empty())
                    return std::string(program) + " not installed (iproute2, util-linux, nftables: scripts/install-deps)";
            // A network of its own with a link out of it, and packets dropped there.
            const int linked = inChild([] {
                return ::unshare(CLONE_NEWNET) == 0 && sbinShell("ip link add qt0 type veth peer name qt1") == 0 &&
                               sbinShell("nft add table inet quillmere-probe") == 0
                           ? 0
                           : 1;
            });
            if (linked != 0) return "no network namespace with a veth link and nftables can be made here";
        }
        return sshServerMissing();
    }
    if (kind == FuseVolume::tmpfs) return {};
    const std::string tools = kind == FuseVolume::ext4    ? "mkfs.ext4"
                              : kind == FuseVolume::exfat ? "mkfs.exfat mount.exfat-fuse"
                              : kind == FuseVolume::fat ? "mkfs.vfat fusefat"
                                                        : "mkntfs ntfs-3g";
    if (sbinShell("for tool in " + tools + "; do command -v $tool || exit 1; done") != 0)
        return tools + " not installed (scripts/install-deps)";
    return {};
}

inline std::string quotedForShell(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The processes whose parent is this one.
inline std::set<pid_t> childProcesses() {
    std::set<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Read with read(2): a process gone meanwhile makes the read fail, which a stream throws for.
        char buffer[1024];
        const int fd = ::open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t got = fd < 0 ? -1 : ::read(fd, buffer, sizeof buffer - 1);
        if (fd >= 0) ::close(fd);
        if (got <= 0) continue;
        const std::string stat(buffer, static_cast<size_t>(got));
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

// A volume mounted at `folder` in the calling child's own mount namespace (withPrivateMounts),
// kept in `store`: for the FAT family, NTFS and ext4 a 16 MiB image made there, exFAT and ext4 on a
// loop device, as their drivers want a block device, FAT and NTFS straight from the file; for
// sshfs a folder whose "served" folder an sshd of the test's own (SshServer, its files beside it)
// lends to sshfs; tmpfs keeps nothing there.
// Unmounted when the object goes, which ends the driver too. With `fresh` false, an image already
// at `store` is mounted as it is (a copy of another's, say).
class FuseMount {
public:
    FuseMount(FuseVolume kind, const std::string& store, const std::string& folder, bool fresh = true)
        : kind_(kind), folder_(folder), fresh_(fresh) {
        // The drivers leave their starter behind: they become this process's children, to be
        // waited for once unmounted (fusefat writes its tables only then).
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        // The calling child gets a network of its own, for the link to the server's to go with it.
        if (kind == FuseVolume::sshfsNet && ::unshare(CLONE_NEWNET) == 0) sbinShell("ip link set lo up");
        if (isSshfs(kind)) server_ = std::make_unique<SshServer>(store + "/sshd", kind == FuseVolume::sshfsNet);
        make(store);
    }
    ~FuseMount() { detach(); }
    FuseMount(const FuseMount&) = delete;
    FuseMount& operator=(const FuseMount&) = delete;

    bool mounted() const { return mounted_; }
    // Why it isn't, where that is known.
    std::string failure() const { return server_ && !server_->running() ? server_->failure() : std::string(); }
    // Unmounted and mounted again from the same image, as a stick unplugged and plugged in: the
    // driver starts afresh, with nothing it knew of the files before.
    bool remount() {
        detach();
        attach(mount_);
        return mounted_;
    }
    // Unmounted, and another volume of the kind made from `store` mounted at the same place, as
    // another stick plugged in where the first one was.
    bool swapFor(const std::string& store) {
        detach();
        make(store);
        return mounted_;
    }
    // The volume's image copied whole to `image` while it is unmounted, then mounted again: a
    // stick copied to another, with its serial, label, names, sizes and times.
    bool copyImageTo(const std::string& image) {
        detach();
        std::error_code error;
        const bool copied = std::filesystem::copy_file(store_, image, std::filesystem::copy_options::overwrite_existing, error);
        attach(mount_);
        return copied && mounted_;
    }
    // The driver stops, as one whose server has gone away, or across a network its link is cut
    // (every packet dropped): whatever asks the volume anything waits until it answers again.
    void stopAnswering() {
        if (kind_ == FuseVolume::sshfsNet) {
            server_->dropPackets(true);
            return;
        }
        for (const pid_t driver : drivers_) ::kill(driver, SIGSTOP);
    }
    void answerAgain() {
        if (kind_ == FuseVolume::sshfsNet) server_->dropPackets(false);
        for (const pid_t driver : drivers_) ::kill(driver, SIGCONT);
    }
    // The kernel ends its connection to the driver, as when the stick is pulled out: whatever asks
    // the volume anything from then on is told it is not connected, and the driver stops. Through
    // the FUSE control file system, mounted in this namespace where the machine has none.
    bool abortConnection() {
        const std::string connections = "/sys/fs/fuse/connections";
        const std::string abort = connections + "/" + std::to_string(connection_) + "/abort";
        if (::access(abort.c_str(), W_OK) != 0) ::mount("fusectl", connections.c_str(), "fusectl", 0, nullptr);
        std::ofstream file(abort);
        return static_cast<bool>(file << "1" << std::flush);
    }
    // The driver is killed, as a client whose session is killed: the volume is not connected any more.
    void killDriver() {
        for (const pid_t driver : drivers_) ::kill(driver, SIGKILL);
        for (const pid_t driver : drivers_) ::waitpid(driver, nullptr, 0);
        drivers_.clear();
    }

private:
    // A fresh volume from `store`, mounted.
    void make(const std::string& store) {
        store_ = store;
        if (isSshfs(kind_)) {
            served_ = store + "/served";
            std::filesystem::create_directories(served_);
            if (!server_->running()) return;
            mount_ = "sshfs";
            for (const auto& option : server_->clientOptions()) mount_ += " " + quotedForShell(option);
            // Nothing answered from what the client kept: every look is a question to the server,
            // as one long after the last look is.
            if (kind_ == FuseVolume::sshfsNet) mount_ += " -o dir_cache=no -o attr_timeout=0 -o entry_timeout=0";
            mount_ += " " + quotedForShell(server_->user() + "@" + server_->host() + ":" + served_) + " " +
                      quotedForShell(folder_);
            attach(mount_);
            return;
        }
        if (kind_ == FuseVolume::tmpfs) {
            mount_ = "mount -t tmpfs tmpfs '" + folder_ + "'";
            attach(mount_);
            return;
        }
        const std::string made = kind_ == FuseVolume::exfat ? "mkfs.exfat '" + store + "'"
                                 : kind_ == FuseVolume::fat ? "mkfs.vfat '" + store + "'"
                                 : kind_ == FuseVolume::ext4 ? "mkfs.ext4 -q -F '" + store + "'"
                                                             // mkntfs takes its serial from the clock
                                                             : "mkntfs -F -f -q '" + store + "' && ntfslabel --new-serial '" + store + "'";
        mount_ = kind_ == FuseVolume::exfat || kind_ == FuseVolume::ext4
                     ? "mount -t " + std::string(kind_ == FuseVolume::ext4 ? "ext4" : "exfat-fuse") + " -o loop '" + store + "' '" + folder_ + "'"
                 : kind_ == FuseVolume::fat ? "fusefat -o rw+ '" + store + "' '" + folder_ + "'"
                                            : "ntfs-3g '" + store + "' '" + folder_ + "'";
        attach(fresh_ ? "truncate -s 16M '" + store + "' && " + made + " && " + mount_ : mount_);
    }

    void attach(const std::string& command) {
        const std::set<pid_t> before = childProcesses();
        const int status = sbinShell(command);
        for (const pid_t child : childProcesses())
            if (!before.contains(child)) drivers_.push_back(child);
        if (status != 0) return;
        attached_ = true;
        constexpr long kFuseMagic = 0x65735546, kExt4Magic = 0xEF53, kTmpfsMagic = 0x01021994;
        const long expected = kind_ == FuseVolume::ext4 ? kExt4Magic : kind_ == FuseVolume::tmpfs ? kTmpfsMagic : kFuseMagic;
        struct statfs fs {};
        mounted_ = ::statfs(folder_.c_str(), &fs) == 0 && fs.f_type == expected;
        // The connection is named by the volume's device number as the kernel writes it: a FUSE
        // block device's (exFAT on a loop device) is that device's.
        struct stat st {};
        if (mounted_ && ::stat(folder_.c_str(), &st) == 0) connection_ = major(st.st_dev) << 20 | minor(st.st_dev);
    }
    void detach() {
        answerAgain();
        if (attached_ && ::umount(folder_.c_str()) != 0) ::umount2(folder_.c_str(), MNT_DETACH);
        attached_ = mounted_ = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (const pid_t driver : drivers_)
            while (::waitpid(driver, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        drivers_.clear();
    }

    FuseVolume kind_;
    std::string folder_;
    std::string mount_;
    std::string store_;
    bool fresh_ = true;
    std::string served_;
    std::unique_ptr<SshServer> server_;
    std::vector<pid_t> drivers_;
    bool attached_ = false;
    bool mounted_ = false;
    unsigned connection_ = 0;
};

// Where a child process making `look` (a look at a volume) waits in the kernel: once it waits on a
// FUSE volume's answer, "request_wait_answer", or what it waited on last after five seconds. The
// child is killed then, and may stay until the volume answers.
inline std::string whereALookWaits(const std::function<void()>& look) {
    const pid_t looking = ::fork();
    if (looking == 0) {
        look();
        ::_exit(0);
    }
    std::string waits;
    for (int i = 0; i < 500 && waits != "request_wait_answer"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream file("/proc/" + std::to_string(looking) + "/wchan");
        std::getline(file, waits);
    }
    ::kill(looking, SIGKILL);
    return waits;
}

// A volume stopped for a test answers again after `seconds` whatever the test does meanwhile, so
// what would wait on it for ever ends, late, as a failure of the test rather than a hang.
class AnswersAgainAfter {
public:
    AnswersAgainAfter(FuseMount& mount, double seconds)
        : watch_([this, &mount, seconds] {
              std::unique_lock hold(lock_);
              if (!ended_.wait_for(hold, std::chrono::duration<double>(seconds), [this] { return over_; })) {
                  fired_ = true;
                  mount.answerAgain();
              }
          }) {}
    ~AnswersAgainAfter() {
        {
            std::lock_guard hold(lock_);
            over_ = true;
        }
        ended_.notify_all();
        watch_.join();
    }
    AnswersAgainAfter(const AnswersAgainAfter&) = delete;
    AnswersAgainAfter& operator=(const AnswersAgainAfter&) = delete;

    // Whether something waited so long that the volume was made to answer.
    bool fired() {
        std::lock_guard hold(lock_);
        return fired_;
    }

private:
    std::mutex lock_; // guards over_ and fired_
    std::condition_variable ended_;
    bool over_ = false;
    bool fired_ = false;
    std::thread watch_;
};

// Whether a thread of the process (or only its thread `tid`) waits on a FUSE volume's answer.
inline bool waitsOnFuse(pid_t pid, std::optional<pid_t> tid = std::nullopt) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    const auto waits = [](const std::filesystem::path& task) {
        std::ifstream wchan(task / "wchan");
        std::string on;
        return std::getline(wchan, on) && on == "request_wait_answer";
    };
    if (tid) return waits(tasks + "/" + std::to_string(*tid));
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
        if (waits(task.path())) return true;
    return false;
}

// The same for the process or any process it started, as the program's helpers working on a
// volume apart are.
inline bool waitsOnFuseOrItsChildren(pid_t pid) {
    if (waitsOnFuse(pid)) return true;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;)
            if (waitsOnFuseOrItsChildren(child)) return true;
    }
    return false;
}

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
    std::string& skipped, const std::vector<FuseVolume>& kinds = kFatVolumes) {
    std::vector<std::pair<FuseVolume, int>> runs;
    for (const auto kind : kinds) {
        const std::string name = nameOf(kind);
        std::string missing = fuseVolumeMissing(kind);
        if (missing.empty()) {
            const std::string volume = dir + "/" + name;
            ::mkdir(volume.c_str(), 0755);
            // Why the volume could not be mounted, told from the child.
            const std::string why = dir + "/" + name + ".failure";
            const int status = withPrivateMounts([&] {
                FuseMount mount(kind, dir + "/" + name + (isSshfs(kind) ? ".store" : ".img"), volume);
                if (!mount.mounted()) std::ofstream(why) << mount.failure();
                if (!mount.mounted()) return 10;
                // Thrown out of the child, it would go on as a second run of the tests.
                try {
                    return body(kind, volume, mount);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
                    return 12;
                }
            });
            if (status == kNoPrivateMounts) missing = noPrivateMountsReason();
            else if (status == 10) {
                std::ifstream file(why);
                missing = std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
                if (missing.empty()) missing = "no volume could be mounted here (a loop device?)";
            } else runs.emplace_back(kind, status);
        }
        if (!missing.empty()) skipped += name + ": " + missing + "; ";
    }
    return runs;
}

inline std::vector<std::pair<FuseVolume, int>> onFuseVolumes(
    const std::string& dir, const std::function<int(FuseVolume, const std::string& volume)>& body, std::string& skipped,
    const std::vector<FuseVolume>& kinds = kFatVolumes) {
    return onFuseVolumes(
        dir, [&](FuseVolume kind, const std::string& volume, FuseMount&) { return body(kind, volume); }, skipped, kinds);
}

} // namespace quillmere::test
