#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <tuple>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Command.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/ProcessReader.h"
#include "Platform/SocketScanner.h"
#include "support/Children.h"
#include "support/FuseVolumes.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// A child process that changes its descriptors on command, one system call sequence at a time:
// forked from a test that may have threads, it runs nothing but system calls.
class Actor {
public:
    enum Op : int {
        listenTCP,    // a TCP listener on 127.0.0.1 at descriptor `fd` (replacing what was there)
        listenTCP6,   // a dual-stack TCP listener on every address (IPv4 when there is no IPv6)
        bindUDP,      // an unconnected UDP socket on 127.0.0.1
        connectUDP,   // a UDP socket on 127.0.0.1 connected to port 9
        bindTCP,      // a TCP socket bound to 127.0.0.1 that does not listen (yet)
        listenOn,     // the socket at `fd` begins listening
        openNull,     // /dev/null
        closeFd,
        forkHolder,   // a child of this actor that holds the same descriptors and waits
    };

    Actor() {
        int commands[2], replies[2];
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(commands[1]);
            ::close(replies[0]);
            serve(commands[0], replies[1]);
        }
        ::close(commands[0]);
        ::close(replies[1]);
        to_ = commands[1];
        from_ = replies[0];
    }
    ~Actor() {
        ::close(to_);
        ::close(from_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            test::reap(pid_);
        }
    }
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    pid_t pid() const { return pid_; }

    // The port, the forked pid, or 0; -1 when the call failed.
    int run(Op op, int fd = -1) {
        const int command[2] = {op, fd};
        int result = -1;
        if (::write(to_, command, sizeof command) != sizeof command) return -1;
        if (::read(from_, &result, sizeof result) != sizeof result) return -1;
        return result;
    }

    // The same operations on a descriptor of the calling process.
    static int apply(Op op, int fd) {
        auto place = [fd](int made) {
            if (made < 0) return -1;
            if (made == fd) return 0;
            const int placed = ::dup2(made, fd);
            ::close(made);
            return placed == fd ? 0 : -1;
        };
        auto port = [fd] {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
            return static_cast<int>(ntohs(address.ss_family == AF_INET6
                                              ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(address).sin_port));
        };
        sockaddr_in loopback{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
        auto bound = [&](int type) {
            const int s = ::socket(AF_INET, type, 0);
            if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) != 0) {
                ::close(s);
                return -1;
            }
            return s;
        };
        switch (op) {
        case listenTCP: {
            const int s = bound(SOCK_STREAM);
            if (s < 0 || ::listen(s, 4) != 0 || place(s) != 0) return -1;
            return port();
        }
        case listenTCP6: {
            int s = ::socket(AF_INET6, SOCK_STREAM, 0);
            const int off = 0;
            sockaddr_in6 any{.sin6_family = AF_INET6, .sin6_port = 0, .sin6_flowinfo = 0, .sin6_addr = in6addr_any};
            if (s >= 0 && (::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off) != 0 ||
                           ::bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)) {
                ::close(s);
                s = -1;
            }
            if (s < 0) {
                s = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in all{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_ANY)}};
                if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&all), sizeof all) != 0) return -1;
            }
            if (s < 0 || ::listen(s, 4) != 0 || place(s) != 0) return -1;
            return port();
        }
        case bindUDP: return place(bound(SOCK_DGRAM)) == 0 ? port() : -1;
        case connectUDP: {
            const int s = bound(SOCK_DGRAM);
            sockaddr_in discard{.sin_family = AF_INET, .sin_port = htons(9), .sin_addr = {htonl(INADDR_LOOPBACK)}};
            if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&discard), sizeof discard) != 0) return -1;
            return place(s) == 0 ? port() : -1;
        }
        case bindTCP: return place(bound(SOCK_STREAM)) == 0 ? port() : -1;
        case listenOn: return ::listen(fd, 4) == 0 ? port() : -1;
        case openNull: return place(::open("/dev/null", O_RDONLY));
        case closeFd: return ::close(fd);
        case forkHolder: {
            const pid_t child = ::fork();
            if (child == 0)
                for (;;) ::pause();
            return child;
        }
        }
        return -1;
    }

private:
    [[noreturn]] static void serve(int in, int out) {
        int command[2];
        while (::read(in, command, sizeof command) == sizeof command) {
            const int result = apply(static_cast<Op>(command[0]), command[1]);
            if (::write(out, &result, sizeof result) != sizeof result) break;
        }
        ::_exit(0);
    }

    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
};

using Port = std::tuple<std::string, std::string, uint16_t, int32_t>; // proto, address, port, pid

std::set<Port> portsOf(const std::vector<ListeningPort>& listening) {
    std::set<Port> out;
    for (const auto& p : listening) out.emplace(p.proto, p.address, p.port, p.pid);
    return out;
}

// "127.0.0.1%lo:53", "[::ffff:10.0.0.1]:80", "*:22", "0.0.0.0:22", "[::]:22" → address text and port,
// in the reader's spelling.
std::optional<std::pair<std::string, uint16_t>> endpoint(std::string text) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto port = static_cast<uint16_t>(std::stoul(text.substr(colon + 1)));
    std::string address = text.substr(0, colon);
    if (address.starts_with('[') && address.ends_with(']')) address = address.substr(1, address.size() - 2);
    if (auto percent = address.find('%'); percent != std::string::npos) address.resize(percent);
    if (address == "0.0.0.0" || address == "::") address = "*";
    if (address.starts_with("::ffff:") && address.find('.') != std::string::npos) address.erase(0, 7);
    return std::pair{address, port};
}

// `ss -ltnupH` as the set of ports of the given processes; absent when ss cannot be run.
std::optional<std::set<Port>> portsBySS(const std::set<int32_t>& pids) {
    auto output = Command::run("/usr/bin/env", {"ss", "-ltnupH"}, 10);
    if (!output) return std::nullopt;
    std::set<Port> out;
    std::istringstream lines(*output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string netid, state, receiveQueue, sendQueue, local, peer;
        if (!(fields >> netid >> state >> receiveQueue >> sendQueue >> local >> peer)) continue;
        auto end = endpoint(local);
        if (!end) continue;
        const std::string proto = netid == "tcp" ? "TCP" : "UDP";
        for (size_t at = line.find("pid="); at != std::string::npos; at = line.find("pid=", at + 4)) {
            const int32_t pid = std::stoi(line.substr(at + 4));
            if (pids.contains(pid)) out.emplace(proto, end->first, end->second, pid);
        }
    }
    return out;
}

bool haveSS() {
    auto output = Command::run("/usr/bin/env", {"ss", "-V"}, 10);
    return output && output->find("ss utility") != std::string::npos;
}

SocketScanner::Process processOf(pid_t pid) {
    const auto info = ProcessReader().bsdInfo(pid).value_or(ProcessReader::BSDInfo{});
    return {pid, info.startTicks, info.ppid};
}

} // namespace

// Step by step, one scanner kept across the steps as the tick keeps it, against ss after each.
// The turn-by-turn full reads are off, so what the scanner finds rests on its change signals alone.
TEST(SocketScanner, FollowsDescriptorChangesAsSsSeesThem) {
    if (!haveSS()) GTEST_SKIP() << "ss (iproute2) is not installed";
    Actor a;
    ASSERT_GT(a.pid(), 0);
    pid_t b = -1, c = -1;
    std::vector<int> mine; // this process's descriptors, closed at the end
    const int ownFd = 900;

    SocketScanner scanner(::getuid(), {}, 1'000'000);
    const auto processesNow = [&] {
        std::vector<SocketScanner::Process> processes;
        for (pid_t p : {::getpid(), a.pid(), b, c})
            if (p > 0) processes.push_back(processOf(p));
        return processes;
    };
    struct Step {
        std::string what;
        std::function<void()> act;
    };
    const std::vector<Step> steps{
        {"nothing yet", [] {}},
        {"a TCP listener on 127.0.0.1", [&] { ASSERT_GT(a.run(Actor::listenTCP, 10), 0); }},
        {"an unconnected UDP socket", [&] { ASSERT_GT(a.run(Actor::bindUDP, 11), 0); }},
        {"a connected UDP socket is no port", [&] { ASSERT_GT(a.run(Actor::connectUDP, 12), 0); }},
        {"a dual-stack listener of this process",
         [&] {
             ASSERT_GT(Actor::apply(Actor::listenTCP6, ownFd), 0);
             mine.push_back(ownFd);
         }},
        {"a new process inherits it", [&] { b = test::spawnWaiter(); }},
        {"this process gives it up for a file at the same number",
         [&] { ASSERT_EQ(Actor::apply(Actor::openNull, ownFd), 0); }},
        {"a new listener replaces one at its number", [&] { ASSERT_GT(a.run(Actor::listenTCP, 10), 0); }},
        {"a file becomes a listener, the count unmoved",
         [&] {
             ASSERT_EQ(a.run(Actor::openNull, 13), 0);
             scanner.scan(processesNow(), false);
             ASSERT_GT(a.run(Actor::listenTCP, 13), 0);
         }},
        {"a bound socket", [&] { ASSERT_GT(a.run(Actor::bindTCP, 14), 0); }},
        {"that begins listening", [&] { ASSERT_GT(a.run(Actor::listenOn, 14), 0); }},
        {"a forked child holds the same sockets", [&] { ASSERT_GT(c = a.run(Actor::forkHolder), 0); }},
        {"a listener closes", [&] { ASSERT_EQ(a.run(Actor::closeFd, 10), 0); }},
        {"the UDP socket closes and a listener takes its number",
         [&] { ASSERT_GT(a.run(Actor::listenTCP, 11), 0); }},
        {"the child ends", [&] {
             ::kill(c, SIGKILL);
             for (int i = 0; i < 200 && ProcessReader().bsdInfo(c) && !ProcessReader().bsdInfo(c)->isZombie(); ++i)
                 ::usleep(10'000);
             c = -1;
         }},
    };
    for (const auto& step : steps) {
        step.act();
        if (::testing::Test::HasFatalFailure()) break;
        const auto processes = processesNow();
        std::set<int32_t> pids;
        for (const auto& p : processes) pids.insert(p.pid);
        const auto found = portsOf(scanner.scan(processes, false).listening);
        const auto expected = portsBySS(pids);
        ASSERT_TRUE(expected) << step.what;
        EXPECT_EQ(found, *expected) << step.what;
    }
    if (b > 0) {
        ::kill(b, SIGKILL);
        test::reap(b);
    }
    for (int fd : mine) ::close(fd);
}

namespace {

// A fixture /proc of user 1000: the socket table is written whole on every change, descriptors
// are links to "socket:[INODE]" or a file.
struct FakeSockets {
    test::TempDir root;

    // inode → (port, uid) of TCP listeners on 127.0.0.1.
    void listeners(const std::vector<std::tuple<uint64_t, uint16_t, uint32_t>>& sockets) const {
        std::string text = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
        int line = 0;
        for (const auto& [inode, port, uid] : sockets) {
            char row[200];
            std::snprintf(row, sizeof row,
                          "   %d: 0100007F:%04X 00000000:0000 0A 00000000:00000000 00:00000000 00000000 %5u        0 %llu 1 0\n",
                          line++, port, uid, static_cast<unsigned long long>(inode));
            text += row;
        }
        root.write("proc/net/tcp", text);
    }
    void descriptor(int32_t pid, int fd, const std::string& target) const {
        const std::string link = root / ("proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd));
        std::filesystem::create_directories(std::filesystem::path(link).parent_path());
        std::filesystem::remove(link);
        std::filesystem::create_symlink(target, link);
    }
    void socket(int32_t pid, int fd, uint64_t inode) const { descriptor(pid, fd, "socket:[" + std::to_string(inode) + "]"); }
};

} // namespace

// Scans with nothing changed read no descriptor table; a listener that no scanned process holds
// costs one pass over all of them, not one per scan; a socket that closed and a reused pid send
// their process's table to be read again, a moved count only while a new socket is looked for.
TEST(SocketScanner, ReadsOnlyWhatCanHaveChanged) {
    FakeSockets fake;
    fake.listeners({{100, 631, 1000}});
    fake.socket(20, 3, 100);
    fake.descriptor(21, 3, "/dev/null");
    SocketScanner scanner(1000, FsRoot{fake.root.path()}, 1'000'000);
    std::vector<SocketScanner::Process> processes{{20, 5}, {21, 6}};
    auto ports = [&] { return portsOf(scanner.scan(processes, false).listening); };

    EXPECT_EQ(ports(), (std::set<Port>{{"TCP", "127.0.0.1", 631, 20}}));
    EXPECT_EQ(scanner.tablesRead(), 2u);
    ports();
    EXPECT_EQ(scanner.tablesRead(), 0u) << "nothing changed";

    fake.listeners({{100, 631, 1000}, {101, 8080, 1000}, {102, 22, 0}});
    fake.socket(30, 3, 101);
    ports();
    EXPECT_EQ(scanner.tablesRead(), 2u) << "the user's listener that no one is known to hold: one pass";
    ports();
    EXPECT_EQ(scanner.tablesRead(), 0u) << "held by no scanned process: remembered; another user's never looked for";

    fake.listeners({{100, 631, 1000}, {101, 8080, 1000}, {102, 22, 0}, {103, 5432, 1000}});
    fake.socket(21, 3, 103); // a file became a listener, the count unmoved
    EXPECT_EQ(ports(), (std::set<Port>{{"TCP", "127.0.0.1", 631, 20}, {"TCP", "127.0.0.1", 5432, 21}}));
    EXPECT_EQ(scanner.tablesRead(), 2u);

    fake.listeners({{101, 8080, 1000}, {102, 22, 0}, {103, 5432, 1000}, {104, 3000, 1000}});
    fake.socket(20, 3, 104); // its listener closed, a new one took its number
    EXPECT_EQ(ports(), (std::set<Port>{{"TCP", "127.0.0.1", 3000, 20}, {"TCP", "127.0.0.1", 5432, 21}}));
    EXPECT_EQ(scanner.tablesRead(), 1u);

    fake.listeners({{102, 22, 0}, {103, 5432, 1000}, {104, 3000, 1000}}); // the outsider's closed
    fake.descriptor(20, 4, "/dev/null");
    ports();
    EXPECT_EQ(scanner.tablesRead(), 0u) << "a moved count alone: no new socket to look for";
    fake.listeners({{102, 22, 0}, {103, 5432, 1000}, {104, 3000, 1000}, {105, 9000, 1000}});
    fake.socket(20, 5, 105);
    EXPECT_EQ(ports(), (std::set<Port>{{"TCP", "127.0.0.1", 3000, 20}, {"TCP", "127.0.0.1", 5432, 21},
                                       {"TCP", "127.0.0.1", 9000, 20}}));
    EXPECT_EQ(scanner.tablesRead(), 1u) << "a new listener is looked for where the count moved";

    fake.listeners({{102, 22, 0}, {104, 3000, 1000}, {105, 9000, 1000}, {106, 8080, 1000}});
    fake.socket(21, 3, 106); // a reused pid
    processes[1].startTicks = 60;
    EXPECT_EQ(ports(), (std::set<Port>{{"TCP", "127.0.0.1", 3000, 20}, {"TCP", "127.0.0.1", 8080, 21},
                                       {"TCP", "127.0.0.1", 9000, 20}}));
    EXPECT_EQ(scanner.tablesRead(), 1u);

    // Turns: with a period of 2 every process is read at least every other scan, which also
    // finds a socket handed over by a process that is not scanned.
    SocketScanner turns(1000, FsRoot{fake.root.path()}, 2);
    fake.listeners({{102, 22, 0}, {104, 3000, 1000}, {105, 9000, 1000}, {106, 8080, 1000}, {107, 7000, 1000}});
    fake.socket(30, 4, 107);
    turns.scan(processes, false);
    size_t read = 0;
    for (int i = 0; i < 4; ++i) {
        turns.scan(processes, false);
        read += turns.tablesRead();
    }
    EXPECT_EQ(read, 4u);
    fake.socket(21, 4, 107);
    std::set<Port> found;
    for (int i = 0; i < 2; ++i) found = portsOf(turns.scan(processes, false).listening);
    EXPECT_EQ(found.count({"TCP", "127.0.0.1", 7000, 21}), 1u);
}

// A worker of the program's keeps a file open on a share whose link was cut, where a look at it
// waits for as long as the share doesn't answer (every look is asked of the server). The port
// scan reads the program's own descriptors all the same, and at once: their links name the
// sockets, and the share is never asked.
TEST(SocketScanner, ADescriptorOfOursOnAShareThatStoppedAnsweringIsNeverAsked) {
    test::TempDir dir;
    const std::string root = std::filesystem::canonical(dir.path()).string();
    std::string skipped;
    const auto runs = test::onFuseVolumes(
        root,
        [](test::FuseVolume, const std::string& volume, test::FuseMount& mount) {
            test::ChildChecks check{.label = "sshfs-net"};
            std::ofstream(volume + "/notes.txt") << "notes";
            const UniqueFd onShare(::open((volume + "/notes.txt").c_str(), O_RDONLY | O_CLOEXEC));
            const int port = Actor::apply(Actor::listenTCP, 700);
            check(onShare && port > 0, "a file open on the share, and a listener");
            mount.stopAnswering();
            test::AnswersAgainAfter guard(mount, 120);

            // The link is cut indeed: fstat on that descriptor waits in the kernel.
            const std::string waits = test::whereALookWaits([&] {
                struct stat st {};
                ::fstat(onShare.get(), &st);
            });
            check(waits == "request_wait_answer", "a look at the descriptor waits on the share: " + waits);

            const auto listens = [&](const SocketReader::Result& result) {
                return std::any_of(result.listening.begin(), result.listening.end(),
                                   [&](const ListeningPort& p) { return p.port == port && p.pid == ::getpid(); });
            };
            check(listens(SocketReader::sockets(::getpid(), false)), "the reader finds the listener");
            SocketScanner scanner(::getuid());
            // Found by reading the table, then kept by checking the descriptors it knows.
            for (const char* scan : {"first scan", "second scan"})
                check(listens(scanner.scan({processOf(::getpid())}, false)), std::string("the scanner, ") + scan);
            check(!guard.fired(), "nothing waited on the share");
            ::close(700);
            return check.status();
        },
        skipped, {test::FuseVolume::sshfsNet});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}
