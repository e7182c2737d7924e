/*
 * Finds a process's sockets by joining two sources on the inode number: the links in its fd folder
 * say which sockets it holds, and the table says what each one is. socketDescriptors makes the
 * first list, and collect looks each entry up and appends it as a listening port or a connection.
 * The table is passed in, so one reading can serve many processes.
 */
#include "Platform/SocketReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere::SocketReader {

namespace {

// The TCP states shown as connections. A TCP socket in another state is left out unless it counts
// as listening.
constexpr uint8_t kTCPEstablished = 0x01;
constexpr uint8_t kTCPSynSent = 0x02;
constexpr uint8_t kTCPCloseWait = 0x08;

} // namespace

// An empty list means either no sockets or a folder that could not be opened, as when the process
// has ended.
std::vector<Descriptor> socketDescriptors(int32_t pid, const FsRoot& root) {
    std::vector<Descriptor> found;
    if (pid <= 0) return found;
    const std::string folder = root.join("/proc/" + std::to_string(pid) + "/fd");
    const UniqueDir dir = UniqueDir::adopt(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return found;
    // The link names a socket without asking any file system; this program's own descriptors
    // are read the same way, as fstat on one open on a volume that doesn't answer would wait.
    char target[64];
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        int number = 0;
        auto end = name + std::strlen(name);
        auto [ptr, ec] = std::from_chars(name, end, number);
        // Skips "." and "..", which hold no number, and any name with characters after its digits.
        if (ec != std::errc() || ptr != end) continue;
        // A descriptor closed since the listing simply fails here.
        ssize_t n = ::readlinkat(::dirfd(dir.get()), name, target, sizeof target);
        // readlinkat adds no terminator and cuts long targets silently, so a full buffer is
        // treated as cut. A socket's link is far shorter than 64 bytes, so only other files are
        // lost.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) continue;
        if (auto inode = SocketTable::inodeOfLink({target, static_cast<size_t>(n)})) found.push_back({number, *inode});
    }
    std::sort(found.begin(), found.end());
    return found;
}

// An address of all zeros becomes "*"; for IPv4 only the first four bytes are tested.
std::string addressText(const SocketTable::Address& address) {
    const size_t size = address.v6 ? 16 : 4;
    if (std::all_of(address.bytes.begin(), address.bytes.begin() + static_cast<long>(size),
                    [](uint8_t b) { return b == 0; }))
        return "*";
    char text[INET6_ADDRSTRLEN] = {};
    if (!::inet_ntop(address.v6 ? AF_INET6 : AF_INET, address.bytes.data(), text, sizeof text)) return "*";
    std::string result(text);
    // An IPv4 address mapped into IPv6 is shown in its plain dotted form. The dot is required
    // because other IPv6 addresses can begin with the same seven characters.
    if (result.starts_with("::ffff:") && result.find('.') != std::string::npos) result.erase(0, 7);
    return result;
}

// Adds to what the result already holds. A socket open under two descriptors gives two entries.
void collect(int32_t pid, const std::vector<Descriptor>& descriptors, bool includeConnections,
             const SocketTable::Table& table, Result& into) {
    for (const auto& descriptor : descriptors) {
        auto it = table.find(descriptor.inode);
        if (it == table.end()) continue; // unix, netlink or another namespace's socket
        const auto& s = it->second;
        if (s.isListening()) {
            into.listening.push_back(ListeningPort{
                .port = s.localPort, .address = addressText(s.local), .proto = s.tcp ? "TCP" : "UDP", .pid = pid});
            continue;
        }
        // Tested after the listening case, so listening ports are gathered either way.
        if (!includeConnections) continue;
        const char* state = nullptr;
        // UDP has no connection state, so a dash stands in for it; a socket without a local port
        // is left out.
        if (!s.tcp) state = s.localPort != 0 ? "\u2014" : nullptr;
        else if (s.state == kTCPSynSent) state = "Connecting";
        else if (s.state == kTCPEstablished) state = "Established";
        else if (s.state == kTCPCloseWait) state = "Closing";
        if (!state) continue;
        into.connections.push_back(NetworkConnection{.pid = pid,
                                                     .proto = s.tcp ? "TCP" : "UDP",
                                                     .localAddress = addressText(s.local),
                                                     .localPort = s.localPort,
                                                     .remoteAddress = addressText(s.remote),
                                                     .remotePort = s.remotePort,
                                                     .state = state});
    }
}

Result sockets(int32_t pid, bool includeConnections, const SocketTable::Table& table, const FsRoot& root) {
    Result result;
    collect(pid, socketDescriptors(pid, root), includeConnections, table, result);
    return result;
}

// Reads the whole table on each call; for several processes, read it once and use the overload
// above. The table is read before the descriptors, so a socket opened in between is not found and
// is left out.
Result sockets(int32_t pid, bool includeConnections, const FsRoot& root) {
    return sockets(pid, includeConnections, SocketTable::read(root), root);
}

} // namespace quillmere::SocketReader
