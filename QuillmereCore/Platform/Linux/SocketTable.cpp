#include "Platform/Linux/SocketTable.h"

#include <charconv>
#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Platform/Linux/UniqueFd.h"
#include "Utilities/Hex.h"

namespace quillmere::SocketTable {

namespace {

// "0100007F:0277" → address and port.
bool parseEndpoint(std::string_view text, Address& address, uint16_t& port) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    auto a = parseAddress(text.substr(0, colon));
    auto p = Hex::parseWhole<uint16_t>(text.substr(colon + 1));
    if (!a || !p) return false;
    address = *a;
    port = *p;
    return true;
}

constexpr uint32_t kListenStateMask = 1u << 10; // TCP_LISTEN

// One family and protocol through sock_diag; false when the kernel refuses or the reply breaks
// off, and then nothing of it is kept.
bool dump(int fd, uint8_t family, uint8_t protocol, bool listeningOnly, Table& into) {
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = family;
    message.request.sdiag_protocol = protocol;
    // The listening sockets alone spare the kernel its walk of every connection.
    message.request.idiag_states = listeningOnly && protocol == IPPROTO_TCP ? kListenStateMask : ~0u;
    sockaddr_nl kernel{.nl_family = AF_NETLINK};
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return false;

    Table found;
    alignas(nlmsghdr) char buffer[32768];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        auto length = static_cast<unsigned>(n);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type == NLMSG_DONE) {
                into.merge(found);
                return true;
            }
            if (header->nlmsg_type == NLMSG_ERROR) return false;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            // Sockets without an inode (time-wait remnants, half-open requests) belong to no descriptor.
            if (m->idiag_inode == 0) continue;
            Socket socket{.tcp = protocol == IPPROTO_TCP,
                          .localPort = ntohs(m->id.idiag_sport),
                          .remotePort = ntohs(m->id.idiag_dport),
                          .state = m->idiag_state,
                          .uid = m->idiag_uid};
            const bool v6 = family == AF_INET6;
            socket.local.v6 = socket.remote.v6 = v6;
            std::memcpy(socket.local.bytes.data(), m->id.idiag_src, v6 ? 16 : 4);
            std::memcpy(socket.remote.bytes.data(), m->id.idiag_dst, v6 ? 16 : 4);
            if (listeningOnly && !socket.isListening()) continue;
            found.insert_or_assign(m->idiag_inode, socket);
        }
    }
}

} // namespace

std::optional<Address> parseAddress(std::string_view hex) {
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    Address address{.v6 = hex.size() == 32};
    for (size_t word = 0; word < hex.size() / 8; ++word) {
        auto value = Hex::parseWhole<uint32_t>(hex.substr(word * 8, 8));
        if (!value) return std::nullopt;
        // The kernel prints the word as it lies in memory, read as a host integer: copying the
        // integer back gives the bytes in their network order on any endianness.
        std::memcpy(address.bytes.data() + word * 4, &*value, 4);
    }
    return address;
}

std::optional<uint64_t> inodeOfLink(std::string_view target) {
    constexpr std::string_view prefix = "socket:[";
    if (!target.starts_with(prefix) || !target.ends_with(']')) return std::nullopt;
    target = target.substr(prefix.size(), target.size() - prefix.size() - 1);
    uint64_t inode = 0;
    auto [ptr, ec] = std::from_chars(target.data(), target.data() + target.size(), inode);
    if (target.empty() || ec != std::errc() || ptr != target.data() + target.size()) return std::nullopt;
    return inode;
}

void parse(std::string_view text, bool tcp, bool v6, Table& into) {
    TextLines::forEach(text, [&](std::string_view line) {
        // sl local rem st tx:rx tr:when retrnsmt uid timeout inode …
        auto fields = TextLines::fields(line);
        if (fields.size() < 10 || !fields[0].ends_with(':')) return;
        Socket socket{.tcp = tcp};
        if (!parseEndpoint(fields[1], socket.local, socket.localPort)) return;
        if (!parseEndpoint(fields[2], socket.remote, socket.remotePort)) return;
        if (socket.local.v6 != v6 || socket.remote.v6 != v6) return;
        auto state = Hex::parseWhole<uint8_t>(fields[3]);
        uint32_t uid = 0;
        std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), uid);
        uint64_t inode = 0;
        auto [ptr, ec] = std::from_chars(fields[9].data(), fields[9].data() + fields[9].size(), inode);
        if (!state || ec != std::errc() || ptr != fields[9].data() + fields[9].size()) return;
        // Sockets without an inode (time-wait remnants) belong to no descriptor.
        if (inode == 0) return;
        socket.state = *state;
        socket.uid = uid;
        into.insert_or_assign(inode, socket);
    });
}

namespace {

struct Source {
    uint8_t family;
    uint8_t protocol;
    const char* path;
};
constexpr Source kSources[] = {{AF_INET, IPPROTO_TCP, "/proc/net/tcp"},
                               {AF_INET6, IPPROTO_TCP, "/proc/net/tcp6"},
                               {AF_INET, IPPROTO_UDP, "/proc/net/udp"},
                               {AF_INET6, IPPROTO_UDP, "/proc/net/udp6"}};

void readFile(const FsRoot& root, const Source& source, bool listeningOnly, Table& into) {
    Table found;
    if (auto text = FileRead::file(root.join(source.path), 64 << 20))
        parse(*text, source.protocol == IPPROTO_TCP, source.family == AF_INET6, found);
    if (listeningOnly) std::erase_if(found, [](const auto& entry) { return !entry.second.isListening(); });
    into.merge(found);
}

UniqueFd diagnostics() { return UniqueFd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)); }

} // namespace

Table readFiles(const FsRoot& root, bool listeningOnly) {
    Table table;
    for (const auto& source : kSources) readFile(root, source, listeningOnly, table);
    return table;
}

Table read(const FsRoot& root, bool listeningOnly) {
    if (!root.isLive()) return readFiles(root, listeningOnly);
    Table table;
    UniqueFd fd = diagnostics();
    for (const auto& source : kSources) {
        if (fd && dump(fd.get(), source.family, source.protocol, listeningOnly, table)) continue;
        // A family or protocol the kernel will not dump (its module missing): its file instead, and
        // a fresh socket for the next, as a broken-off reply may have left messages behind.
        readFile(root, source, listeningOnly, table);
        fd = diagnostics();
    }
    return table;
}

} // namespace quillmere::SocketTable
