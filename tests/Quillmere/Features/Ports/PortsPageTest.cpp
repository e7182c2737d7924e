/*
 * Drives the real ports page through an AppModel and reads the result back from its widgets:
 * labels, reach badges and stop buttons. A snapshot goes in through apply(), and the rows are
 * looked up afterwards. One test uses snapshots made by hand to cover owners, addresses and
 * updates. The other takes a snapshot of a real local server and ends it with the row's button,
 * which works without anyone at the screen because the fixture's confirmer accepts every question.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Text.h"
#include "Features/Ports/PortsPage.h"
#include "Features/Shared/TwoLineText.h"
#include "support/DevPeers.h"
#include "support/ModelOptions.h"
#include "support/ScriptedConfirmer.h"
#include "support/Snapshots.h"

using namespace quillmere;

namespace {

// The order of the members matters. The model works in the temporary directory, and the page holds
// on to the model and the confirmer, so each is declared after what it uses and destroyed before
// it.
struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
    test::ScriptedConfirmer confirmer;
    std::unique_ptr<PortsPage> page;

    Fixture() {
        confirmer.whenEmpty = 0; // every confirmation accepted
        page = std::make_unique<PortsPage>(*model, nullptr, &confirmer);
        page->resize(1000, 700);
        page->show();
    }
    // The page goes first, while the model it refers to is still alive. The worker is then given
    // the chance to settle before the model and its directory go.
    ~Fixture() {
        page.reset();
        model->settleWorker(10);
    }

    std::vector<QString> ports() const {
        std::vector<QString> out;
        for (const auto* r : page->rows()) out.push_back(r->portLabel()->text());
        return out;
    }
    // Two rows may share a port, so the address is looked for in the row's id, which reads like
    // "TCP-::1-5173-3". The hyphens on both sides make it match whole: without them "::1" would
    // also be found in "fe80::1". Gives null when there is no such row, so callers check before
    // using it.
    PortRowWidget* row(uint16_t port, const std::string& address) const {
        for (auto* r : page->rows())
            if (r->portLabel()->text() == qs(":" + std::to_string(port)) &&
                r->row().id.find("-" + address + "-") != std::string::npos)
                return r;
        return nullptr;
    }
};

} // namespace

TEST(PortsPage, RowsInPortOrderWithOwnerReachAndStop) {
    Fixture f;
    EXPECT_TRUE(f.page->nothingState()->isVisibleTo(f.page.get()));
    EXPECT_EQ(f.page->nothingState()->message(), QStringLiteral("Nothing is listening."));
    // Showing the page is enough to register its demand with the model; no snapshot has been
    // applied yet.
    EXPECT_EQ(f.model->demand().pages, (std::set<std::string>{"ports"}));
    EXPECT_EQ(f.page->subtitleLabel()->text(), QStringLiteral("What is listening on this computer, and who owns it."));

    const uint32_t me = ::getuid();
    // The uids are set relative to whoever runs the test: me may stop the process, me + 1 is
    // somebody else. The name with markup in it checks that a process cannot style its own label.
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    s.processes = {{.pid = 300, .name = "<i>node</i>", .user = "robin", .uid = me, .appKey = "exe:node"},
                   {.pid = 301, .name = "sshd", .user = "root", .uid = me + 1, .appKey = "system"}};
    s.applications = {{.key = "exe:node", .name = "Node.js", .pids = {300}}};
    s.ports = {{.port = 8080, .address = "192.168.1.20", .proto = "TCP", .pid = 300},
               {.port = 22, .address = "*", .proto = "TCP", .pid = 301},
               {.port = 5173, .address = "127.0.0.1", .proto = "TCP", .pid = 300},
               {.port = 5173, .address = "::1", .proto = "TCP", .pid = 300},
               {.port = 9000, .address = "0.0.0.0", .proto = "UDP", .pid = 4242}};
    f.model->apply(s);
    EXPECT_FALSE(f.page->nothingState()->isVisibleTo(f.page.get()));
    EXPECT_EQ(f.ports(), (std::vector<QString>{":22", ":5173", ":5173", ":8080", ":9000"}));

    PortRowWidget* ssh = f.row(22, "*");
    ASSERT_TRUE(ssh);
    EXPECT_EQ(ssh->reachBadge()->label(), QStringLiteral("All interfaces"));
    EXPECT_EQ(ssh->reachBadge()->status(), HealthCategory::Status::elevated);
    // Another user's process keeps its button, greyed out. A port whose process is not in the
    // snapshot, like 9000 below, has no button at all.
    EXPECT_TRUE(ssh->stopButton()->isVisibleTo(ssh));
    EXPECT_FALSE(ssh->stopButton()->isEnabled()) << "another user's process";

    PortRowWidget* vite = f.row(5173, "::1");
    ASSERT_TRUE(vite);
    EXPECT_EQ(f.page->rows()[2], vite) << "equal ports keep the snapshot's order";
    EXPECT_EQ(vite->reachBadge()->label(), QStringLiteral("Local only"));
    EXPECT_EQ(vite->reachBadge()->status(), HealthCategory::Status::good);
    EXPECT_EQ(vite->owner()->titleLabel()->text(), QStringLiteral("<i>node</i>"));
    EXPECT_EQ(vite->owner()->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(vite->owner()->detailLabel()->text(), QStringLiteral("Node.js"));
    EXPECT_TRUE(vite->stopButton()->isEnabled());
    EXPECT_EQ(vite->protoLabel()->text(), QStringLiteral("TCP"));

    PortRowWidget* lan = f.row(8080, "192.168.1.20");
    ASSERT_TRUE(lan);
    // An address that is neither loopback nor a wildcard gets no badge; the address label says it
    // already.
    EXPECT_FALSE(lan->reachBadge()->isVisibleTo(lan));
    EXPECT_EQ(lan->addressLabel()->text(), QStringLiteral("192.168.1.20"));

    PortRowWidget* gone = f.row(9000, "0.0.0.0");
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->owner()->titleLabel()->text(), QStringLiteral("pid 4242"));
    EXPECT_EQ(gone->owner()->detailLabel()->text(), QString());
    EXPECT_FALSE(gone->stopButton()->isVisibleTo(gone));

    // The next tick with the same ports: the rows stay where they are.
    s.processes[0].name = "node";
    f.model->apply(s);
    // Compares pointers: the same widget must still be there, with its text updated in place. A
    // rebuilt row would show the same text but be a new object.
    EXPECT_EQ(f.row(5173, "::1"), vite);
    EXPECT_EQ(vite->owner()->titleLabel()->text(), QStringLiteral("node"));

    f.model->apply(test::snapshotAt(test::kMay1 + 2, 2));
    EXPECT_TRUE(f.page->rows().empty());
    EXPECT_TRUE(f.page->nothingState()->isVisibleTo(f.page.get()));
}

// The real http.server, read as the engine reads ports: stopping its owner says which port it
// listens on, and ends it.
TEST(PortsPage, StoppingTheOwnerOfARealPort) {
    test::DevPeers peers;
    ASSERT_TRUE(peers.up());
    const int32_t pid = peers.server->pid;
    // The port and its process have to be in the same snapshot, because a row without a known
    // owner offers no stop button to click.
    const auto listed = [&](const SystemSnapshot& s) {
        for (const auto& p : s.ports)
            if (p.pid == pid && p.port == peers.serverPort)
                for (const auto& process : s.processes)
                    if (process.pid == pid && process.name.starts_with("python")) return true;
        return false;
    };
    const SystemSnapshot first = peers.tickUntil(listed);
    // Waiting may end without success, so the result is checked before anything is built on it.
    ASSERT_TRUE(listed(first));
    Fixture f;
    f.model->apply(first);
    PortRowWidget* row = f.row(peers.serverPort, "127.0.0.1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reachBadge()->label(), QStringLiteral("Local only"));
    ASSERT_TRUE(row->stopButton()->isEnabled());
    row->stopButton()->click();
    ASSERT_EQ(f.confirmer.asked.size(), 1u);
    EXPECT_EQ(f.confirmer.asked[0].informative, "It is listening on port " + std::to_string(peers.serverPort) + ".");
    // Reaping gives the signal that ended the child, which proves that it was asked to terminate
    // and not killed outright.
    EXPECT_EQ(test::reap(pid), SIGTERM);
    peers.server->pid = -1; // reaped
}
