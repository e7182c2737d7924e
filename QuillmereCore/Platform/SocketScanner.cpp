#include "Platform/SocketScanner.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere {

namespace {

std::string fdFolder(int32_t pid) { return std::to_string(pid) + "/fd"; }

} // namespace

SocketScanner::SocketScanner(uint32_t uid, FsRoot root, int refreshEvery)
    : uid_(uid),
      root_(std::move(root)),
      proc_(::open(root_.join("/proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      self_(root_.isLive() ? ::getpid() : -1),
      refreshEvery_(static_cast<uint64_t>(std::max(1, refreshEvery))) {}

long SocketScanner::descriptorCount(int32_t pid) const {
    const std::string folder = fdFolder(pid);
    // Current kernels give the number of open descriptors as the folder's size, without a listing.
    if (root_.isLive()) {
        struct stat info {};
        if (::fstatat(proc_.get(), folder.c_str(), &info, 0) != 0) return -1;
        if (info.st_size > 0) return static_cast<long>(info.st_size);
    }
    const UniqueDir dir =
        UniqueDir::adopt(::openat(proc_.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return -1;
    long count = 0;
    while (const dirent* entry = ::readdir(dir.get()))
        if (entry->d_name[0] != '.') ++count;
    return count;
}

long SocketScanner::countOf(int32_t pid, const Known& known) const {
    // This program's own count moves with every process the process reader opens or closes,
    // and the program listens on no internet socket: its own table is read when new, in its
    // turn, when one of its sockets closed, or by a pass for a socket no one is known to hold.
    if (pid == self_) return known.count < 0 ? 0 : known.count;
    return descriptorCount(pid);
}

bool SocketScanner::stillHolds(int32_t pid, const Known& known, const SocketTable::Table& table) const {
    // By the link, this program's own descriptors too: it names the socket without asking a file
    // system, where fstat would wait on a volume that doesn't answer.
    const std::string folder = fdFolder(pid) + "/";
    char target[64];
    for (const auto& d : known.inet) {
        if (!table.contains(d.inode)) return false; // closed: its number may hold another socket now
        const std::string link = folder + std::to_string(d.number);
        const ssize_t n = ::readlinkat(proc_.get(), link.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return false;
        if (SocketTable::inodeOfLink({target, static_cast<size_t>(n)}) != d.inode) return false;
    }
    return true;
}

void SocketScanner::read(int32_t pid, long count, Known& known, const SocketTable::Table& table) {
    // The count was taken before this listing: a change between the two shows as a moved count
    // at the next scan.
    known.read = true;
    known.count = count;
    known.inet.clear();
    for (const auto& d : SocketReader::socketDescriptors(pid, root_))
        if (table.contains(d.inode)) known.inet.push_back(d);
    known.readNow = true;
    ++tablesRead_;
}

SocketReader::Result SocketScanner::scan(const std::vector<Process>& processes, bool includeConnections) {
    ++scans_;
    tablesRead_ = 0;
    // What is known of each process holds the sockets of one kind of table.
    if (includeConnections != connections_) {
        known_.clear();
        foreign_.clear();
        connections_ = includeConnections;
    }
    const SocketTable::Table table = SocketTable::read(root_, !includeConnections);

    std::unordered_set<int32_t> listed;
    listed.reserve(processes.size());
    std::vector<long> counts(processes.size(), -1);
    for (size_t i = 0; i < processes.size(); ++i) {
        const auto& p = processes[i];
        listed.insert(p.pid);
        auto [it, isNew] = known_.try_emplace(p.pid);
        Known& known = it->second;
        known.readNow = false;
        if (isNew || known.startTicks != p.startTicks) known = Known{.startTicks = p.startTicks};
        counts[i] = countOf(p.pid, known);
        // Every process takes its turn at a full read, so a socket handed over from another
        // process goes unseen for a bounded time.
        const bool turn = (static_cast<uint64_t>(p.pid) + scans_) % refreshEvery_ == 0;
        const auto parent = known_.find(p.ppid);
        const bool bornHolding = !known.read && parent != known_.end() && !parent->second.inet.empty();
        if (turn || bornHolding || (known.read && !stillHolds(p.pid, known, table))) read(p.pid, counts[i], known, table);
    }
    std::erase_if(known_, [&](const auto& entry) { return !listed.contains(entry.first); });

    const auto wanted = [&](const SocketTable::Socket& s) {
        return s.uid == uid_ && (includeConnections || s.isListening());
    };
    const auto heldInodes = [&] {
        std::unordered_set<uint64_t> held;
        for (const auto& [pid, known] : known_)
            for (const auto& d : known.inet) held.insert(d.inode);
        return held;
    };
    const auto unknown = [&] {
        const auto held = heldInodes();
        return std::any_of(table.begin(), table.end(), [&](const auto& entry) {
            return wanted(entry.second) && !held.contains(entry.first) && !foreign_.contains(entry.first);
        });
    };
    const auto readWhere = [&](auto&& worth) {
        for (size_t i = 0; i < processes.size(); ++i) {
            Known& known = known_.at(processes[i].pid);
            if (!known.readNow && worth(known, counts[i])) read(processes[i].pid, counts[i], known, table);
        }
    };
    bool pass = false;
    if (unknown()) {
        readWhere([](const Known& known, long count) { return !known.read || count != known.count; });
        pass = unknown();
        if (pass) readWhere([](const Known&, long) { return true; });
    }
    const auto held = heldInodes();
    if (pass) {
        // Held by none of the scanned processes (another namespace's, a restricted one's): not
        // looked for again while it lasts.
        foreign_.clear();
        for (const auto& [inode, socket] : table)
            if (wanted(socket) && !held.contains(inode)) foreign_.insert(inode);
    } else {
        std::erase_if(foreign_, [&](uint64_t inode) { return !table.contains(inode) || held.contains(inode); });
    }

    SocketReader::Result result;
    for (const auto& p : processes) SocketReader::collect(p.pid, known_.at(p.pid).inet, includeConnections, table, result);
    return result;
}

} // namespace quillmere
