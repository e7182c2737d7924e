#include "Platform/Linux/MountInfo.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Platform/Linux/UniqueFd.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::MountInfo {

std::string decodeEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(text[i + 1]) && isOctal(text[i + 2]) &&
            isOctal(text[i + 3])) {
            out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<MountEntry> parse(std::string_view text) {
    std::vector<MountEntry> entries;
    std::string_view line;
    for (TextLines::Cursor lines(text); lines.next(line);) {
        // Spaces inside fields are escaped as \040, so blanks separate fields.
        auto fields = TextLines::fields(line);
        // id parent major:minor root mountpoint options [optional…] - fstype source superoptions
        size_t dash = 0;
        for (size_t i = 6; i < fields.size(); ++i)
            if (fields[i] == "-") {
                dash = i;
                break;
            }
        if (dash == 0 || dash + 2 >= fields.size()) continue;
        MountEntry e;
        auto id = Text::parseInt(fields[0]);
        auto parent = Text::parseInt(fields[1]);
        auto colon = fields[2].find(':');
        if (!id || !parent || colon == std::string_view::npos) continue;
        auto major = Text::parseUInt(fields[2].substr(0, colon));
        auto minor = Text::parseUInt(fields[2].substr(colon + 1));
        if (!major || !minor) continue;
        e.mountID = *id;
        e.parentID = *parent;
        e.major = static_cast<uint32_t>(*major);
        e.minor = static_cast<uint32_t>(*minor);
        e.root = decodeEscapes(fields[3]);
        e.mountPoint = decodeEscapes(fields[4]);
        e.options = std::string(fields[5]);
        e.fsType = std::string(fields[dash + 1]);
        e.source = decodeEscapes(fields[dash + 2]);
        if (dash + 3 < fields.size()) e.superOptions = std::string(fields[dash + 3]);
        entries.push_back(std::move(e));
    }
    return entries;
}

namespace {

std::atomic<uint64_t> readsSoFar{0};

} // namespace

uint64_t reads() { return readsSoFar.load(std::memory_order_relaxed); }

std::vector<MountEntry> read(const FsRoot& root) {
    readsSoFar.fetch_add(1, std::memory_order_relaxed);
    auto text = FileRead::file(root.join("/proc/self/mountinfo"));
    if (!text) return {};
    return parse(*text);
}

namespace {

constexpr size_t kLongestTable = 4 << 20;

// Whether the kernel marked a change of the mount table since the open table `fd` was last asked.
bool marked(int fd) {
    struct pollfd changed {.fd = fd, .events = POLLPRI, .revents = 0};
    return ::poll(&changed, 1, 0) == 1 && (changed.revents & (POLLPRI | POLLERR));
}

} // namespace

Snapshot::Snapshot() : file_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) { readNow(); }

void Snapshot::readNow() {
    // Read through the descriptor that is watched, from its start: a change made meanwhile is in
    // what is read or marks it again.
    readsSoFar.fetch_add(1, std::memory_order_relaxed);
    std::optional<std::string> text;
    if (file_ && ::lseek(file_.get(), 0, SEEK_SET) == 0) text = FileRead::descriptor(file_.get(), kLongestTable);
    table_ = std::make_shared<const std::vector<MountEntry>>(text ? parse(*text) : std::vector<MountEntry>{});
}

bool Snapshot::update() {
    if (!file_ || !marked(file_.get())) return false;
    readNow();
    return true;
}

namespace {

// The table kept by current(), with the open table the kernel marks at each change.
struct Kept {
    std::mutex lock; // guards what follows
    UniqueFd watch;
    pid_t opener = 0; // the process that opened `watch`
    std::shared_ptr<const std::vector<MountEntry>> table;
};

Kept& kept() {
    static Kept k;
    return k;
}

} // namespace

std::shared_ptr<const std::vector<MountEntry>> current() {
    Kept& k = kept();
    std::lock_guard hold(k.lock);
    // A child made by fork shares the open table, and with it the kernel's mark of a change, which
    // it would take from its parent: it opens its own.
    if (!k.watch || k.opener != ::getpid()) {
        k.watch = UniqueFd(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
        k.opener = ::getpid();
        k.table.reset();
    }
    if (k.table && k.watch && !marked(k.watch.get())) return k.table;
    // Read after the mark is taken: a change made meanwhile is in what is read or marks it again.
    k.table = std::make_shared<const std::vector<MountEntry>>(read());
    // Unwatched (no /proc), it is read at every call.
    return k.watch ? k.table : std::exchange(k.table, nullptr);
}

const MountEntry* holding(const std::vector<MountEntry>& entries, const std::string& path) {
    const MountEntry* holder = nullptr;
    for (const auto& mount : entries) {
        const std::string& point = mount.mountPoint;
        const bool contains = point == "/" || (path.starts_with(point) &&
                                               (path.size() == point.size() || path[point.size()] == '/'));
        if (contains && (!holder || point.size() >= holder->mountPoint.size())) holder = &mount;
    }
    return holder;
}

bool isNetworkOrFuse(std::string_view fsType) {
    static constexpr std::array<std::string_view, 6> network{"nfs", "nfs4", "cifs", "smb3", "autofs", "fuse"};
    for (auto t : network)
        if (fsType == t) return true;
    // "fuseblk" is a local disk (ntfs-3g, exfat-fuse) and stays.
    return fsType.starts_with("fuse.");
}

bool mayNotAnswer(std::string_view fsType) { return fsType == "fuseblk" || isNetworkOrFuse(fsType); }

bool isPseudo(std::string_view fsType) {
    static constexpr std::array<std::string_view, 9> pseudo{"proc",  "sysfs",    "devtmpfs", "devpts", "tmpfs",
                                                            "cgroup2", "cgroup", "overlay", "squashfs"};
    for (auto t : pseudo)
        if (fsType == t) return true;
    return false;
}

} // namespace quillmere::MountInfo
