/*
 * Checks how a process's open sockets are found by joining the links in its descriptor folder with
 * the kernel's socket tables through the inode number. The parsing of addresses and links is
 * tested first, then the join on a made-up proc tree with fixed text, and last the real tables,
 * using sockets this process opens itself. The results split into listening ports and connections,
 * and connections are filled in only when asked for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/SocketReader.h"
#include "support/TempDir.h"
#include "support/OrdinaryUser.h"

using namespace quillmere;

namespace {

// /proc/net as a little-endian kernel prints it: each 32-bit word of an address in host order.
const char* kTCP =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:0277 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 100 1 0 100 0 0 10 0\n"
    "   1: 0100007F:D431 0100007F:0277 01 00000000:00000000 00:00000000 00000000     0        0 101 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:D432 0100007F:0277 06 00000000:00000000 03:00001770 00000000     0        0 0 3 0\n"
    "   3: 0100007F:0277 0100007F:D433 03 00000000:00000000 00:00000000 00000000     0        0 102 1 0\n"
    "   4: 0100007F:D434 0200000A:01BB 08 00000000:00000000 00:00000000 00000000     0        0 103 1 0\n"
    "   5: 0100007F:D435 0200000A:01BB 02 00000000:00000000 00:00000000 00000000     0        0 104 1 0\n"
    "   6: garbage line\n";
// Ports are plain hex: 0016 is 22, 1F90 is 8080 and 0CEA is 3306. Row 1 is an IPv4 address mapped
// into IPv6. Its last word 0501A8C0, read byte by byte from the end, is C0 A8 01 05, or
// 192.168.1.5.
const char* kTCP6 =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 00000000000000000000000000000000:0016 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 200 1 0\n"
    "   1: 0000000000000000FFFF00000501A8C0:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 201 1 0\n"
    "   2: 00000000000000000000000001000000:0CEA 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 202 1 0\n";
// State 07 is an unconnected socket, which counts as listening: 14E9 is port 5353. Row 1 has no
// port yet and must not be listed. Row 2 has a peer, so it is a connection from 9C40 = 40000 to
// 0035 = 53.
const char* kUDP =
    "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode ref pointer drops\n"
    "    0: 00000000:14E9 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 300 2 0 0\n"
    "    1: 00000000:0000 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 301 2 0 0\n"
    "    2: 0100007F:9C40 0100007F:0035 01 00000000:00000000 00:00000000 00000000     0        0 302 2 0 0\n";

// Looks at the first byte of the number 1 in memory, which is 1 only when the low byte comes
// first.
bool littleEndian() {
    const uint32_t one = 1;
    return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

// A fixture process 77 holding the given descriptors.
void fixture(const test::TempDir& root, const std::vector<std::pair<int, std::string>>& descriptors) {
    // The descriptor links point to names such as socket:[100] that do not exist as files. That
    // works because a symlink only stores its text, and the text is what carries the inode.
    root.write("proc/net/tcp", kTCP);
    root.write("proc/net/tcp6", kTCP6);
    root.write("proc/net/udp", kUDP);
    root.mkdir("proc/77/fd");
    for (const auto& [fd, target] : descriptors)
        std::filesystem::create_symlink(target, root / ("proc/77/fd/" + std::to_string(fd)));
}

} // namespace

TEST(SocketTable, AddressesAndInodes) {
    if (!littleEndian()) GTEST_SKIP() << "the fixture is a little-endian kernel's text";
    struct Case { const char* hex; const char* text; };
    // Each group of eight digits is reversed byte by byte on its own: 0500A8C0 becomes C0 A8 00
    // 05, or 192.168.0.5. In the last case FF020000 becomes 00 00 02 FF and 00A3B2FE becomes FE B2
    // A3 00, which gives the ending 2ff:feb2:a300.
    for (const auto& c : std::vector<Case>{{"0100007F", "127.0.0.1"},
                                           {"00000000", "*"},
                                           {"0500A8C0", "192.168.0.5"},
                                           {"00000000000000000000000000000000", "*"},
                                           {"00000000000000000000000001000000", "::1"},
                                           {"0000000000000000FFFF00000501A8C0", "192.168.1.5"},
                                           {"000080FE00000000FF02000000A3B2FE", "fe80::2ff:feb2:a300"}}) {
        auto address = SocketTable::parseAddress(c.hex);
        // Stops here on a failed parse, because the next line dereferences the result.
        ASSERT_TRUE(address) << c.hex;
        EXPECT_EQ(SocketReader::addressText(*address), c.text) << c.hex;
    }
    // Refused in turn: no digits, seven digits, a character that is not hex, and ten digits, which
    // fit neither address length.
    for (const char* bad : {"", "0100007", "0100007G", "0100007F00"}) EXPECT_FALSE(SocketTable::parseAddress(bad)) << bad;

    // The whole text must match, so a missing bracket, an empty number or a stray character after
    // the digits gives no inode.
    EXPECT_EQ(SocketTable::inodeOfLink("socket:[12345]"), 12345u);
    for (const char* other : {"pipe:[12]", "socket:[]", "socket:[12", "/dev/null", "socket:[1x]"})
        EXPECT_FALSE(SocketTable::inodeOfLink(other)) << other;
}

TEST(SocketReader, JoinsDescriptorsWithTheSocketTable) {
    if (!littleEndian()) GTEST_SKIP() << "the fixture is a little-endian kernel's text";
    // Descriptor 10 comes after 9 (numeric order); 5 is a unix socket, 6 not a socket at all.
    test::TempDir root;
    // Inode 100 is held by both 3 and 16 to act as a duplicated descriptor, and 999 is in none of
    // the tables, so descriptor 5 must drop out.
    fixture(root, {{10, "socket:[302]"}, {3, "socket:[100]"}, {4, "socket:[101]"}, {5, "socket:[999]"},
                         {6, "/dev/null"}, {7, "socket:[102]"}, {8, "socket:[103]"}, {9, "socket:[104]"},
                         {11, "socket:[200]"}, {12, "socket:[201]"}, {13, "socket:[300]"}, {14, "socket:[301]"},
                         {15, "socket:[202]"}, {16, "socket:[100]"}});
    const FsRoot fs{root.path()};
    auto result = SocketReader::sockets(77, true, fs);

    // The order follows the descriptor numbers, not the tables: 3, 11, 12, 13, 15 and 16.
    // Descriptor 14 is absent because its UDP socket has port 0.
    EXPECT_EQ(result.listening,
              (std::vector<ListeningPort>{{631, "127.0.0.1", "TCP", 77},
                                          {22, "*", "TCP", 77},
                                          {8080, "192.168.1.5", "TCP", 77},
                                          {5353, "*", "UDP", 77},
                                          {3306, "::1", "TCP", 77},
                                          {631, "127.0.0.1", "TCP", 77}}))
        << "a dup'ed descriptor is listed again; the tick removes repeats";
    // The id joins protocol, address, port and process. A repeated descriptor therefore has the
    // same id as the first one.
    EXPECT_EQ(result.listening.front().id(), "TCP-127.0.0.1-631-77");

    // SYN-received and time-wait never show; close-wait is "Closing".
    EXPECT_EQ(result.connections,
              (std::vector<NetworkConnection>{{77, "TCP", "127.0.0.1", 54321, "127.0.0.1", 631, "Established"},
                                              {77, "TCP", "127.0.0.1", 54324, "10.0.0.2", 443, "Closing"},
                                              {77, "TCP", "127.0.0.1", 54325, "10.0.0.2", 443, "Connecting"},
                                              {77, "UDP", "127.0.0.1", 40000, "127.0.0.1", 53, "\u2014"}}));

    // Leaving out connections must not change the listening ports.
    auto quiet = SocketReader::sockets(77, false, fs);
    EXPECT_EQ(quiet.listening, result.listening);
    EXPECT_TRUE(quiet.connections.empty());

    test::TempDir connectedOnly;
    // Inode 101 is an established TCP connection and 302 a connected UDP socket, so nothing is
    // left once connections are excluded.
    fixture(connectedOnly, {{3, "socket:[101]"}, {4, "socket:[302]"}});
    EXPECT_EQ(SocketReader::sockets(77, false, FsRoot{connectedOnly.path()}), SocketReader::Result{})
        << "only connections, and none asked for";
    EXPECT_EQ(SocketReader::sockets(78, true, fs), SocketReader::Result{}) << "no descriptor table";
}

namespace {

// Owns its descriptor and closes it at the end of the scope, also when an assertion leaves the
// test early.
struct Socket {
    int fd = -1;
    explicit Socket(int domain, int type = SOCK_STREAM) : fd(::socket(domain, type | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    // Asks the kernel for the port, since the sockets here are bound to port 0 and get their
    // number at that moment. The storage type is large enough for both address families, and the
    // family found decides which field is read.
    uint16_t port() const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                                   : reinterpret_cast<sockaddr_in&>(address).sin_port);
    }
};

// Port 0 lets the kernel pick a free one, so the test cannot collide with a service already
// running.
bool bindLoopback(const Socket& s) {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    return ::bind(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

} // namespace

TEST(SocketReader, SocketsOfThisProcess) {
    const int32_t me = ::getpid();
    Socket listener(AF_INET);
    ASSERT_TRUE(bindLoopback(listener));
    ASSERT_EQ(::listen(listener.fd, 4), 0);
    Socket client(AF_INET);
    sockaddr_in target{.sin_family = AF_INET, .sin_port = htons(listener.port()), .sin_addr = {htonl(INADDR_LOOPBACK)}};
    // One thread is enough: the kernel completes the handshake from the listener's queue, so
    // connect returns before accept is called.
    ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
    // The socket created here is closed at once and its descriptor replaced by the accepted one,
    // which the destructor then closes.
    Socket accepted(AF_INET);
    ::close(accepted.fd);
    accepted.fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted.fd, 0);
    Socket udp(AF_INET, SOCK_DGRAM);
    ASSERT_TRUE(bindLoopback(udp));

    // One dual-stack socket on every IPv6 and IPv4 address, where the machine has IPv6.
    Socket wildcard(AF_INET6);
    // The option has to be cleared before bind, because it cannot be changed once the socket has
    // an address.
    int off = 0;
    ::setsockopt(wildcard.fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 any{.sin6_family = AF_INET6, .sin6_port = 0, .sin6_flowinfo = 0, .sin6_addr = in6addr_any};
    // Any failing step means that IPv6 is not usable here. The wildcard check is then left out
    // with a message and the test does not fail.
    const bool v6 = wildcard.fd >= 0 && ::bind(wildcard.fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0 &&
                    ::listen(wildcard.fd, 4) == 0;

    // With no root given, the real tables of the running system are read, so the sockets must stay
    // open until the checks are done.
    auto result = SocketReader::sockets(me, true);
    // Looks for single ids and does not compare the whole list, because the test process may hold
    // other sockets.
    auto hasPort = [&](const std::string& id) {
        return std::any_of(result.listening.begin(), result.listening.end(),
                           [&](const ListeningPort& p) { return p.id() == id; });
    };
    EXPECT_TRUE(hasPort("TCP-127.0.0.1-" + std::to_string(listener.port()) + "-" + std::to_string(me)));
    EXPECT_TRUE(hasPort("UDP-127.0.0.1-" + std::to_string(udp.port()) + "-" + std::to_string(me)));
    if (v6) EXPECT_TRUE(hasPort("TCP-*-" + std::to_string(wildcard.port()) + "-" + std::to_string(me)));
    else std::cerr << "no IPv6 here: the wildcard listener is not checked\n";

    // Both ends of the connection belong to this process, so it must appear twice, with the local
    // and remote ports swapped.
    auto hasConnection = [&](uint16_t local, uint16_t remote) {
        return std::any_of(result.connections.begin(), result.connections.end(), [&](const NetworkConnection& c) {
            return c == NetworkConnection{me, "TCP", "127.0.0.1", local, "127.0.0.1", remote, "Established"};
        });
    };
    EXPECT_TRUE(hasConnection(client.port(), listener.port())) << "the client's side";
    EXPECT_TRUE(hasConnection(listener.port(), client.port())) << "the accepted side";
    EXPECT_TRUE(SocketReader::sockets(me, false).connections.empty());

    // Another user sees no descriptor of ours.
    if (::geteuid() != 0) return;
    // Only root can switch to another user, hence the return above. The function passes back 0
    // when the result is empty, as the kernel does not let an ordinary user read the descriptor
    // folder of a root process.
    EXPECT_EQ(test::asOrdinaryUser([&] { return SocketReader::sockets(me, true) == SocketReader::Result{} ? 0 : 1; }),
              0);
}
