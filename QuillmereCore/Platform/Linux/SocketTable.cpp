#include "Platform/Linux/SocketTable.h"

#include <charconv>
#include <cstring>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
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
        uint64_t inode = 0;
        auto [ptr, ec] = std::from_chars(fields[9].data(), fields[9].data() + fields[9].size(), inode);
        if (!state || ec != std::errc() || ptr != fields[9].data() + fields[9].size()) return;
        // Sockets without an inode (time-wait remnants) belong to no descriptor.
        if (inode == 0) return;
        socket.state = *state;
        into.insert_or_assign(inode, socket);
    });
}

Table read(const FsRoot& root) {
    Table table;
    struct File { const char* path; bool tcp; bool v6; };
    for (const auto& f : {File{"/proc/net/tcp", true, false}, File{"/proc/net/tcp6", true, true},
                          File{"/proc/net/udp", false, false}, File{"/proc/net/udp6", false, true}})
        if (auto text = FileRead::file(root.join(f.path), 64 << 20)) parse(*text, f.tcp, f.v6, table);
    return table;
}

} // namespace quillmere::SocketTable
