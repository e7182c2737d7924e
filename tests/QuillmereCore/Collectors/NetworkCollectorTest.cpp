/*
 * Checks how raw network readings become the interface list and totals of a snapshot. Recorded
 * files under a fixture root give byte counters, interface metadata and the default route's
 * interface; compute() joins these with the previous counters and the seconds elapsed. Hand-made
 * counters cover cases such as a counter that falls or an interface with no earlier reading. The
 * tests share no changing state, and the last one reads the running machine instead of the
 * fixture.
 */
#include <gtest/gtest.h>

#include "Collectors/NetworkCollector.h"
#include "Platform/Linux/NetDev.h"
#include "Platform/Linux/NetRoute.h"

using namespace quillmere;
using Kind = InterfaceStats::Kind;

namespace {

const FsRoot kMachine{std::string(QUILLMERE_FIXTURES) + "/network/vpn-and-bridge"};

// compute() takes the previous reading keyed by name, so the list becomes a map here. If a name
// occurred twice, emplace would keep the first entry.
std::map<std::string, InterfaceCounter> byName(const std::vector<InterfaceCounter>& list) {
    std::map<std::string, InterfaceCounter> out;
    for (const auto& c : list) out.emplace(c.name, c);
    return out;
}

// Keeps the snapshot's order, so comparing the result checks the sorting as well as which
// interfaces are listed.
std::vector<std::string> names(const NetworkSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& i : s.interfaces) out.push_back(i.name);
    return out;
}

} // namespace

TEST(NetworkCollector, CountersFromProcNetDev) {
    auto counters = NetworkCollector::counters(kMachine);
    ASSERT_EQ(counters.size(), 9u);
    EXPECT_EQ(counters[1], (InterfaceCounter{.name = "eth0", .bytesIn = 1000000, .bytesOut = 200000, .isUp = true}));
    EXPECT_EQ(counters[6].name, "veth9f2a1c") << "a long name leaves no blank after the colon";
    EXPECT_EQ(counters[6].bytesIn, 12345678u);
    EXPECT_FALSE(counters[7].isUp) << "enx00e04c680001 is down";
    EXPECT_TRUE(NetworkCollector::counters(FsRoot{"/nonexistent"}).empty());
}

TEST(NetworkCollector, MetadataKinds) {
    auto meta = NetworkCollector::interfaceMetadata(kMachine);
    struct Case { std::string name; Kind kind; };
    for (const auto& c : std::vector<Case>{{"eth0", Kind::ethernet},
                                           {"enx00e04c680001", Kind::ethernet},
                                           {"wlan0", Kind::wifi},
                                           {"wg0", Kind::vpn},
                                           {"corp0", Kind::vpn},
                                           {"thunderbolt0", Kind::thunderbolt},
                                           {"wwan0", Kind::cellular},
                                           {"br0", Kind::other},
                                           {"veth9f2a1c", Kind::other},
                                           {"lo", Kind::other}}) {
        // operator[] below would add an absent name to the map, so presence is asserted first;
        // otherwise the size check at the end would count entries made by the test itself.
        ASSERT_TRUE(meta.contains(c.name)) << c.name;
        EXPECT_EQ(meta[c.name].kind, c.kind) << c.name;
        EXPECT_EQ(meta[c.name].displayName, c.name);
    }
    EXPECT_EQ(meta.size(), 10u);
}

TEST(NetworkCollector, PrimaryIsTheDefaultRouteWithTheLowestMetric) {
    EXPECT_EQ(NetworkCollector::primaryInterface(kMachine), "eth0");
    EXPECT_EQ(NetRoute::parseDefaultInterface("Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                              "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"),
              std::nullopt)
        << "no default route";
    // Rows are read without a header line too. Both are default routes with metric 5, and on such
    // a tie the earlier row wins.
    EXPECT_EQ(NetRoute::parseDefaultInterface("a\t00000000\t0\t0003\t0\t0\t5\t00000000\n"
                                              "b\t00000000\t0\t0003\t0\t0\t5\t00000000\n"),
              "a");
    EXPECT_FALSE(NetworkCollector::primaryInterface(FsRoot{"/nonexistent"}));
}

TEST(NetworkCollector, FirstTickListsAndTotals) {
    auto s = NetworkCollector::compute(NetworkCollector::counters(kMachine), {}, 0,
                                       NetworkCollector::interfaceMetadata(kMachine),
                                       NetworkCollector::primaryInterface(kMachine));
    // Loopback, the bridge and the container's veth are never listed; the idle USB adapter and
    // modem are left out; the primary comes first though wlan0 carried more.
    EXPECT_EQ(names(s), (std::vector<std::string>{"eth0", "wlan0", "wg0", "corp0"}));
    EXPECT_TRUE(s.interfaces[0].isPrimary);
    EXPECT_EQ(s.interfaces[2].kind, Kind::vpn) << "WireGuard by name";
    EXPECT_EQ(s.interfaces[3].kind, Kind::vpn) << "a tun device by its sysfs flags";
    // Tunnelled bytes already crossed eth0 or wlan0; bridge bytes crossed the enslaved NIC.
    EXPECT_EQ(s.totalIn, 1000000u + 9000000u);
    EXPECT_EQ(s.totalOut, 200000u + 800000u);
    // With no previous counters and zero seconds elapsed there is nothing to divide by, so the
    // rates must be exactly 0, not NaN or infinity.
    EXPECT_EQ(s.inRate, 0);
    EXPECT_EQ(s.outRate, 0);
    for (const auto& i : s.interfaces) EXPECT_EQ(i.inRate, 0) << i.name;
}

TEST(NetworkCollector, RatesAgainstPreviousCounters) {
    std::vector<InterfaceCounter> previous{{"en0", 1000, 500, true}, {"tun0", 100, 100, true}, {"en1", 900, 900, true}};
    std::vector<InterfaceCounter> current{{"en0", 3000, 1500, true}, {"tun0", 300, 200, true}, {"en1", 100, 950, true},
                                          {"en2", 40, 0, false}};
    auto s = NetworkCollector::compute(current, byName(previous), 2, {}, std::nullopt);
    // The order agrees with the bytes carried so far, in plus out: 4500, 1050, 500 and 40. Sorting
    // by rate would put tun0 (150 bytes/s) before en1 (25 bytes/s). en2 is down but has carried
    // bytes, so it is still listed.
    ASSERT_EQ(names(s), (std::vector<std::string>{"en0", "en1", "tun0", "en2"}));
    // A rate is the difference over the 2 s elapsed: (3000 - 1000) / 2 = 1000. The two directions
    // are judged apart, so en1 shows 0 in, where its counter fell from 900 to 100, and still (950
    // - 900) / 2 = 25 out.
    EXPECT_DOUBLE_EQ(s.interfaces[0].inRate, 1000);
    EXPECT_DOUBLE_EQ(s.interfaces[0].outRate, 500);
    EXPECT_EQ(s.interfaces[1].inRate, 0) << "a counter that went down";
    EXPECT_DOUBLE_EQ(s.interfaces[1].outRate, 25);
    EXPECT_EQ(s.interfaces[3].inRate, 0) << "no previous reading";
    EXPECT_EQ(s.interfaces[2].kind, Kind::vpn);
    EXPECT_DOUBLE_EQ(s.inRate, 1000) << "the tunnel's rate stays out of the sum";
    EXPECT_DOUBLE_EQ(s.outRate, 525);
    EXPECT_EQ(s.interfaces[0].displayName, "en0") << "no metadata yet: the name";
    EXPECT_EQ(s.interfaces[0].kind, Kind::other);
    EXPECT_FALSE(s.primary());
}

TEST(NetworkCollector, IdleInterfaceListedOnlyWhenPrimary) {
    std::vector<InterfaceCounter> current{{"en0", 0, 0, true}, {"en1", 5, 0, true}};
    // en0 has carried nothing, so it has to be the primary to be listed; then it even precedes en1
    // with its 5 bytes.
    EXPECT_EQ(names(NetworkCollector::compute(current, {}, 1, {}, "en0")), (std::vector<std::string>{"en0", "en1"}));
    EXPECT_EQ(names(NetworkCollector::compute(current, {}, 1, {}, "en1")), (std::vector<std::string>{"en1"}));
}

TEST(NetworkCollector, CountableAndTunnelNames) {
    for (std::string_view name : {"lo", "veth1a2b", "docker0", "br-5f3c", "bridge0", "virbr0", "vnet3", "vboxnet0",
                                  "vmnet8", "lxcbr0", "lxdbr0", "cni0", "flannel.1", "cali12ab", "podman1", "sit0",
                                  "dummy0", "ifb0"})
        EXPECT_FALSE(NetworkCollector::isCountable(name)) << name;
    // wg0 and tun0 pass here and are VPN names below as well: a countable interface may be listed,
    // while the VPN kind keeps its bytes out of the totals.
    for (std::string_view name : {"eth0", "enp3s0", "wlan0", "wlp2s0", "wg0", "tun0", "usb0", "wwan0"})
        EXPECT_TRUE(NetworkCollector::isCountable(name)) << name;
    for (std::string_view name : {"tun0", "wg0", "ppp0", "tailscale0", "zt7nnig26", "ipsec0", "vti0"})
        EXPECT_TRUE(NetworkCollector::isVPNName(name)) << name;
    EXPECT_FALSE(NetworkCollector::isVPNName("eth0"));
}

TEST(NetworkCollector, ThisMachine) {
    auto counters = NetworkCollector::counters();
    auto rows = NetDev::read();
    ASSERT_EQ(counters.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(counters[i].name, rows[i].name);
}
