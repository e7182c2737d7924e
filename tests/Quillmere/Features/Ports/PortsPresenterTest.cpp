/*
 * Checks how listening ports become rows, without any widgets: their order and ids, how far an
 * address reaches, and who owns the port and may be stopped. present() joins each port to a
 * process by pid and turns the process's application key into a name through the function it is
 * given. Since rows come back sorted by port, the tests index them in that order and not in the
 * order of the input.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "Features/Ports/PortsPresenter.h"

using namespace quillmere;
namespace P = PortsPresenter;

namespace {

// Stands in for the model's lookup of names. A key it does not know comes back unchanged.
std::string appName(const std::string& key) { return key == "exe:node" ? "Node.js" : key; }

// Takes a pointer to a member, so one helper can read any text field of the rows in view order.
std::vector<std::string> column(const P::View& view, std::string P::Row::*field) {
    std::vector<std::string> out;
    for (const auto& r : view.rows) out.push_back(r.*field);
    return out;
}

} // namespace

TEST(PortsPresenter, SortedByPortKeepingTheSnapshotsOrderForEqualPorts) {
    SystemSnapshot s;
    EXPECT_TRUE(P::present(s, appName).rows.empty());
    s.ports = {{.port = 8080, .address = "*", .proto = "TCP", .pid = 1},
               {.port = 22, .address = "0.0.0.0", .proto = "TCP", .pid = 2},
               {.port = 5173, .address = "127.0.0.1", .proto = "TCP", .pid = 3},
               {.port = 5173, .address = "::1", .proto = "TCP", .pid = 3},
               {.port = 53, .address = "127.0.0.53", .proto = "UDP", .pid = 4}};
    const auto view = P::present(s, appName);
    // The sort is by number. As text ":5173" would come before ":53", which is why both are in the
    // list.
    EXPECT_EQ(column(view, &P::Row::port), (std::vector<std::string>{":22", ":53", ":5173", ":5173", ":8080"}));
    // An id is made of protocol, address, port and pid. The two rows on 5173 differ only in the
    // address, so without it they would share one id.
    EXPECT_EQ(column(view, &P::Row::id), (std::vector<std::string>{"TCP-0.0.0.0-22-2", "UDP-127.0.0.53-53-4",
                                                                   "TCP-127.0.0.1-5173-3", "TCP-::1-5173-3",
                                                                   "TCP-*-8080-1"}));
    EXPECT_EQ(column(view, &P::Row::proto), (std::vector<std::string>{"TCP", "UDP", "TCP", "TCP", "TCP"}));
}

TEST(PortsPresenter, ReachOfAnAddress) {
    struct Case {
        std::string address;
        P::Reach reach;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"*", P::Reach::allInterfaces, "All interfaces"},
        {"0.0.0.0", P::Reach::allInterfaces, "All interfaces"},
        {"::", P::Reach::allInterfaces, "All interfaces"},
        {"127.0.0.1", P::Reach::localOnly, "Local only"},
        {"::1", P::Reach::localOnly, "Local only"},
        {"localhost.localdomain", P::Reach::localOnly, "Local only"},
        {"192.168.1.20", P::Reach::address, "192.168.1.20"},
        {"127.0.0.53", P::Reach::address, "127.0.0.53"}, // only the two loopback addresses themselves
        {"fe80::1", P::Reach::address, "fe80::1"},
    };
    for (const auto& c : cases) {
        SystemSnapshot s;
        s.ports = {{.port = 5000, .address = c.address, .proto = "TCP", .pid = 7}};
        // at() throws if no row came back, where [] would read past the end.
        const auto row = P::present(s, appName).rows.at(0);
        EXPECT_EQ(row.reach, c.reach) << c.address;
        EXPECT_EQ(row.reachText, c.text) << c.address;
    }
}

TEST(PortsPresenter, OwnerApplicationAndStop) {
    const uint32_t me = ::getuid();
    SystemSnapshot s;
    // The pid 1 entry has the uid of the user running the test, so ownership alone would allow
    // stopping it. Only its pid can be what rules it out.
    s.processes = {{.pid = 300, .name = "node", .user = "robin", .uid = me, .appKey = "exe:node"},
                   {.pid = 301, .name = "sshd", .user = "root", .uid = me + 1, .appKey = "system"},
                   {.pid = 1, .name = "systemd", .user = "robin", .uid = me, .appKey = "system"}};
    s.ports = {{.port = 5173, .address = "::1", .proto = "TCP", .pid = 300},
               {.port = 22, .address = "*", .proto = "TCP", .pid = 301},
               {.port = 631, .address = "127.0.0.1", .proto = "TCP", .pid = 1},
               {.port = 9000, .address = "*", .proto = "TCP", .pid = 4242}}; // ended since the ports were read
    const auto view = P::present(s, appName);
    ASSERT_EQ(view.rows.size(), 4u);
    // Sorted by port the rows are 22, 631, 5173 and 9000, so the ssh row is first although it was
    // given second.
    const auto& ssh = view.rows[0];
    EXPECT_EQ(ssh.owner, "sshd");
    EXPECT_TRUE(ssh.hasOwner);
    EXPECT_FALSE(ssh.canStop) << "another user's process";
    EXPECT_FALSE(view.rows[1].canStop) << "pid 1";

    const auto& vite = view.rows[2];
    EXPECT_EQ(vite.owner, "node");
    EXPECT_EQ(vite.application, "Node.js");
    EXPECT_TRUE(vite.hasOwner);
    EXPECT_TRUE(vite.canStop);
    // The sentence that the confirmation shows beneath its question.
    EXPECT_EQ(vite.context, "It is listening on port 5173.");
    // Every row's button shows "Stop…": a reader hears whom each one stops.
    EXPECT_EQ(vite.stopName, "Stop\u2026 node on port 5173");
    EXPECT_EQ(ssh.stopName, "Stop\u2026 sshd on port 22");

    // The port outlived its process in the snapshot, so the pid stands in for the name, and with
    // no process there is neither an application to name nor anything to stop.
    const auto& gone = view.rows[3];
    EXPECT_EQ(gone.owner, "pid 4242");
    EXPECT_EQ(gone.application, "");
    EXPECT_FALSE(gone.hasOwner);
    EXPECT_FALSE(gone.canStop);
}
