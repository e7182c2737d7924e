/*
 * Checks how a system snapshot becomes the network view: the primary interface, current rates,
 * totals, interfaces, applications and connections. Rates and connections come from the snapshot,
 * while today's and since-launch totals are passed to present separately. The rate unit is a
 * global setting that present and the chart labels read when called, so the same snapshot gives
 * other texts after the unit changes. The tests also pin down what is left out of the lists and
 * where they are cut.
 */
#include <gtest/gtest.h>

#include "Features/Network/NetworkPresenter.h"
#include "support/SettingsGuard.h"
#include "support/Snapshots.h"

using namespace quillmere;
using namespace quillmere::NetworkPresenter;
using Kind = InterfaceStats::Kind;

namespace {

// An empty optional means the rate was not measured, which differs from a measured 0: the first
// shows as "Unavailable", the second as a rate.
ApplicationSnapshot withTraffic(const std::string& key, std::optional<double> in, std::optional<double> out) {
    auto a = test::appWith(key, 0);
    a.netInRate = in;
    a.netOutRate = out;
    return a;
}

// Local port and both addresses are fixed, so the remote port is what tells connections of one
// process apart in the keys.
NetworkConnection connection(int32_t pid, uint16_t remotePort, const std::string& state) {
    return {.pid = pid, .proto = "TCP", .localAddress = "192.168.1.20", .localPort = 50000, .remoteAddress = "93.184.216.34",
            .remotePort = remotePort, .state = state};
}

} // namespace

TEST(NetworkPresenter, SubtitleNamesThePrimaryInterfaceAndItsKind) {
    struct Case {
        std::string name;
        std::vector<InterfaceStats> interfaces;
        std::optional<std::string> subtitle;
    };
    // The kind is added only when it says something new. The comparison ignores case, so
    // "ETHERNET" stands alone in its own spelling, and so does "vpn". That last case also has a
    // second primary, which must not win over the first.
    const std::vector<Case> cases = {
        {"no primary", {{.name = "eth0", .displayName = "eth0", .kind = Kind::ethernet, .isUp = true}}, std::nullopt},
        {"name and kind", {{.name = "wlan0", .displayName = "wlan0", .kind = Kind::wifi, .isUp = true, .isPrimary = true}},
         "wlan0 \u00B7 Wi-Fi"},
        {"name equal to the kind in another case",
         {{.name = "x", .displayName = "ETHERNET", .kind = Kind::ethernet, .isPrimary = true}}, "ETHERNET"},
        {"the first primary", {{.name = "a", .displayName = "vpn", .kind = Kind::vpn, .isPrimary = true},
                               {.name = "b", .displayName = "b", .kind = Kind::wifi, .isPrimary = true}}, "vpn"},
    };
    for (const auto& c : cases) {
        NetworkSnapshot n;
        n.interfaces = c.interfaces;
        EXPECT_EQ(subtitle(n), c.subtitle) << c.name;
    }
}

TEST(NetworkPresenter, FiguresTotalsAndInterfacesFollowTheRateUnit) {
    // The test changes the global rate unit further down, so the guard is set up before anything
    // else to keep the change from reaching other tests.
    test::SettingsGuard guard;
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    s.network = {.inRate = 1'260'000, .outRate = 30'000,
                 .interfaces = {{.name = "wlan0", .displayName = "wlan0", .kind = Kind::wifi, .inRate = 1'260'000, .outRate = 30'000,
                                 .isUp = false, .isPrimary = true},
                                {.name = "eth0", .displayName = "eth0", .kind = Kind::ethernet, .inRate = 500, .isUp = true},
                                {.name = "wg0", .displayName = "Office VPN", .kind = Kind::vpn, .isUp = true}}};
    const Totals launch{.netIn = 2048, .netOut = 10};
    auto view = present(s, {.today = {.netIn = 5e9, .netOut = 1}}, launch);
    // Rates use steps of 1000, so 1'260'000 rounds to 1.3 MB/s. The totals below use steps of
    // 1024: 5e9 / 2^30 is about 4.66 GB, and 2048 bytes are 2 KB.
    EXPECT_EQ(view.download, (MetricParts::Figure{"1.3 MB/s", "Download", Hues::networkIn}));
    EXPECT_EQ(view.upload, (MetricParts::Figure{"30.0 KB/s", "Upload", Hues::networkOut}));
    EXPECT_EQ(view.totals, (std::vector<MetricParts::Stat>{{"Received today", "4.66 GB", {}},
                                                           {"Sent today", "1 B", {}},
                                                           {"Since launch \u2193", "2 KB", {}},
                                                           {"Since launch \u2191", "10 B", {}}}));
    // The system name appears in the detail only when the display name differs from it, as with
    // wg0 and "Office VPN".
    EXPECT_EQ(view.interfaces, (std::vector<Interface>{
                                   {"eth0", "eth0", false, "Ethernet", "\u2193 500 B/s  \u2191 0 B/s"},
                                   {"wg0", "Office VPN", false, "wg0 \u00B7 VPN", "\u2193 0 B/s  \u2191 0 B/s"}}))
        << "a primary that is down is not listed; an interface named by itself is named once, not \"eth0 eth0\"";

    Formatters::rateUnit = RateUnit::bits;
    view = present(s, {}, {});
    // Bits are bytes times 8: 1'260'000 B/s is 10.08 million bits, shown as 10.1 Mbps, and the 500
    // B/s of eth0 become 4.0 Kbps.
    EXPECT_EQ(view.download.value, "10.1 Mbps");
    EXPECT_EQ(view.interfaces[0].rates, "\u2193 4.0 Kbps  \u2191 0 bps");
    EXPECT_EQ(chart().label(1000), "8.0 Kbps");
}

TEST(NetworkPresenter, ApplicationsWithTrafficOrTheLinuxNote) {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    s.applications = {withTraffic("none", std::nullopt, std::nullopt), withTraffic("zero", 0, 0)};
    auto view = present(s, {}, {});
    // The note depends on the snapshot saying that per-process traffic is not available. Once the
    // flag is set below, the note goes and the list is filled.
    EXPECT_EQ(view.appsNote, "Linux doesn't report network traffic per application.");
    EXPECT_TRUE(view.apps.empty());

    s.perProcessNetworkAvailable = true;
    // One measured direction is enough to be listed, so sender counts with its 5000 out, while an
    // app with 0 both ways is dropped.
    s.applications = {withTraffic("sender", std::nullopt, 5000), withTraffic("zero", 0, 0)};
    for (int i = 0; i < 10; ++i) s.applications.push_back(withTraffic("n" + std::to_string(i), 100.0 * (i + 1), 0));
    view = present(s, {}, {});
    EXPECT_FALSE(view.appsNote);
    ASSERT_EQ(view.apps.size(), 10u) << "eleven with traffic, ten shown";
    EXPECT_EQ(view.apps[0], (MetricParts::AppRow{.key = "sender", .name = "App sender", .value = "\u2193 Unavailable \u2191 5.0 KB/s",
                                                 .fraction = 1, .hue = Hues::networkIn}));
    // The receivers have 100 to 1000 B/s and sort below sender, so n9 comes second, n1 with 200 is
    // tenth, and n0 falls off the end.
    EXPECT_EQ(view.apps[9].key, "n1");
    EXPECT_DOUBLE_EQ(view.apps[1].fraction, 1000.0 / 5000);
}

TEST(NetworkPresenter, EstablishedConnectionsCutToFifteen) {
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    s.processes = {{.pid = 812, .name = "firefox-esr"}};
    auto view = present(s, {}, {});
    EXPECT_TRUE(view.connections.empty());
    EXPECT_EQ(view.noConnections, "No active connections from your own apps.");

    // These four stay in the snapshot, ahead of the established ones added later, so the checks
    // below also show that the filter runs before the cut to fifteen.
    s.connections = {connection(812, 1, "Connecting"), connection(812, 2, "Closing"), connection(812, 3, "Other"),
                     connection(812, 4, "\u2014")};
    EXPECT_TRUE(present(s, {}, {}).connections.empty()) << "only established connections";

    // Ports 100 to 115 make sixteen. The first belongs to a pid that is not among the processes,
    // so it must fall back to "pid 4242" instead of a name.
    for (uint16_t port = 100; port < 116; ++port) s.connections.push_back(connection(port == 100 ? 4242 : 812, port, "Established"));
    view = present(s, {}, {});
    ASSERT_EQ(view.connections.size(), 15u) << "sixteen established, fifteen shown";
    EXPECT_FALSE(view.noConnections);
    // The key joins pid, local port, remote address and remote port.
    EXPECT_EQ(view.connections[0], (Connection{"4242-50000-93.184.216.34-100", "pid 4242", "93.184.216.34:100"}));
    EXPECT_EQ(view.connections[1].process, "firefox-esr");
    // The snapshot's order is kept, so the fifteenth entry is port 114 and port 115 is the one
    // cut.
    EXPECT_EQ(view.connections[14].remote, "93.184.216.34:114");
}
