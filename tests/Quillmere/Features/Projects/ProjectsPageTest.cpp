/*
 * Drives the projects page through a real AppModel: a snapshot is applied, and the widgets the
 * page then holds are read back or clicked. Fixture ties together a temporary directory, the
 * model, a scripted confirmer and the page, and takes them down in the order their references
 * need. Two tests work on hand-made snapshots of projects, servers and containers. The other two
 * use live child processes, because stopping a server, or declining to, has to be judged by
 * whether a process ended.
 */
#include <gtest/gtest.h>

#include <csignal>

#include <QUrl>

#include <unistd.h>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Text.h"
#include "Features/Projects/ProjectsPage.h"
#include "Features/Shared/TwoLineText.h"
#include "Utilities/Formatters.h"
#include "support/DevPeers.h"
#include "support/EventLoop.h"
#include "support/FakeFileManager.h"
#include "support/MachineProcesses.h"
#include "support/ModelOptions.h"
#include "support/ScriptedConfirmer.h"
#include "support/Snapshots.h"

using namespace quillmere;

namespace {

// Every server made here has the same kind, port and memory, so tests tell them apart by pid, name
// and idleness. No idle time is set, even for an idle one.
DevServer server(int32_t pid, std::string name, bool idle = false) {
    return {.pid = pid, .name = std::move(name), .kind = "Vite", .ports = {5173}, .memory = 1'000'000,
            .isIdle = idle, .activity = "working"};
}

// The one key serves as key, name and folder name. The pids are filled from the servers because
// membership goes by pid: a server missing from them would also be listed among the others.
ProjectSnapshot project(std::string key, std::vector<DevServer> servers) {
    ProjectSnapshot p{.key = key, .name = key, .rootPath = "/src/" + key, .kinds = {"Vite"}, .servers = servers};
    for (const auto& s : servers) p.pids.push_back(s.pid);
    return p;
}

// The order of the members matters: the model's options are made from dir, and the page keeps a
// reference to the model and a pointer to the confirmer, so each is declared after what it uses.
struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
    test::ScriptedConfirmer confirmer;
    std::unique_ptr<ProjectsPage> page;

    explicit Fixture(std::optional<QDBusConnection> bus = std::nullopt) {
        confirmer.whenEmpty = 0; // every confirmation accepted
        page = std::make_unique<ProjectsPage>(*model, nullptr,
                                              ProjectsPage::Actions{.confirmer = &confirmer, .bus = std::move(bus)});
        page->resize(1000, 700);
        page->show();
    }
    ~Fixture() {
        // The page goes first, as it refers to the model. The worker is settled next, while the
        // model and its temporary directory still exist; the members are destroyed after this
        // body.
        page.reset();
        model->settleWorker(10);
    }

    std::vector<QString> titles() const {
        std::vector<QString> out;
        for (const auto* c : page->projectCards()) out.push_back(qs(c->card().title));
        return out;
    }
    // The cards in the order the grid places them, the empty state left out.
    std::vector<QWidget*> gridOrder() const {
        std::vector<QWidget*> out;
        // Walks the layout itself rather than projectCards(), so the cards for other servers and
        // containers are seen in place too. An item that holds no widget gives null and is passed
        // over.
        for (int i = 0; i < page->grid()->count(); ++i)
            if (QWidget* w = page->grid()->itemAt(i)->widget(); w && !qobject_cast<EmptyState*>(w)) out.push_back(w);
        return out;
    }
};

std::vector<int32_t> pids(const ServerRows& rows) {
    std::vector<int32_t> out;
    for (const auto* r : rows.rows()) out.push_back(r->row().pid);
    return out;
}

} // namespace

// Follows one page through five states: empty, filled, the same projects with new figures, a
// project added in front, and empty again. Each apply builds on the widgets left by the one
// before.
TEST(ProjectsPage, CardsAndRowsKeptByKeyAndPid) {
    Fixture f;
    EXPECT_TRUE(f.page->showsEmptyState());
    // isVisibleTo asks whether the card would show if the page did, so the answer doesn't hang on
    // the window system having mapped the window.
    EXPECT_FALSE(f.page->othersCard()->isVisibleTo(f.page.get()));
    EXPECT_FALSE(f.page->containersCard()->isVisibleTo(f.page.get()));
    EXPECT_EQ(f.model->demand().pages, (std::set<std::string>{"projects"}));
    EXPECT_EQ(f.page->subtitleLabel()->text(),
              QStringLiteral("Development servers and tools grouped by the project folder they run from."));

    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    // Two servers in shop and one in blog: the "stop all" button is expected on the first card and
    // not on the second.
    s.projects = {project("shop", {server(200, "vite", true), server(201, "api")}), project("blog", {server(300, "hugo")})};
    s.devServers = {server(200, "vite", true), server(900, "stray"), server(201, "api"), server(300, "hugo")};
    f.model->apply(s);
    EXPECT_FALSE(f.page->showsEmptyState());
    ASSERT_EQ(f.titles(), (std::vector<QString>{"shop", "blog"}));
    // Kept, like vite below, to compare addresses after the next snapshot.
    ProjectCardWidget* shop = f.page->projectCards()[0];
    EXPECT_EQ(pids(*shop->servers()), (std::vector<int32_t>{200, 201}));
    EXPECT_TRUE(shop->stopAllButton()->isVisibleTo(shop));
    EXPECT_FALSE(f.page->projectCards()[1]->stopAllButton()->isVisibleTo(f.page->projectCards()[1]));
    EXPECT_TRUE(f.page->projectCards()[1]->showInFilesButton()->isVisibleTo(f.page->projectCards()[1]));
    EXPECT_EQ(shop->showInFilesButton()->text(), QStringLiteral("Show in Files"));
    ServerRowWidget* vite = shop->servers()->rows()[0];
    EXPECT_TRUE(vite->idleBadge()->isVisibleTo(vite));
    // The server is idle but has no idle time, so nothing follows the word and its space.
    EXPECT_EQ(vite->idleBadge()->label(), QStringLiteral("Idle "));
    EXPECT_FALSE(shop->servers()->rows()[1]->idleBadge()->isVisibleTo(shop));
    EXPECT_TRUE(vite->stopButton()->isEnabled());
    // The stray server only among the others; their rows carry no badge.
    ASSERT_TRUE(f.page->othersCard()->isVisibleTo(f.page.get()));
    EXPECT_EQ(pids(*f.page->others()), (std::vector<int32_t>{900}));
    EXPECT_FALSE(f.page->others()->rows()[0]->idleBadge()->isVisibleTo(f.page->others()->rows()[0]));

    // A tick later the same projects and servers: widgets updated where they stand.
    s.projects[0].servers[0].memory = 5'000'000;
    // The project's memory is set apart from its server's: 5,000,000 must appear in the row and
    // 9,000,000 in the card, which shows that the card doesn't add up its servers.
    s.projects[0].memory = 9'000'000;
    f.model->apply(s);
    // The same address means the card was updated and not replaced. It has to be an ASSERT, since
    // shop is used again below and would point to a deleted widget if the card had been made anew.
    ASSERT_EQ(f.page->projectCards()[0], shop);
    EXPECT_EQ(shop->servers()->rows()[0], vite);
    EXPECT_EQ(vite->memoryLabel()->text(), qs(Formatters::bytes(5'000'000)));
    // Item 1 is the memory figure, second after the CPU.
    EXPECT_EQ(shop->stats()->item(1)->valueLabel()->text(), qs(Formatters::bytes(9'000'000)));

    // A new project first: the cards are made again in the snapshot's order, and the other
    // servers' card stays after them.
    s.projects.insert(s.projects.begin(), project("api-gateway", {server(400, "node")}));
    // The engine answers but lists no containers, so its card appears with the "no containers"
    // state inside.
    s.docker = DockerStatus{.socketPath = "/run/docker.sock", .reachable = true};
    f.model->apply(s);
    EXPECT_EQ(f.titles(), (std::vector<QString>{"api-gateway", "shop", "blog"}));
    // Read again after the apply: the cards were remade, so shop and vite must not be used from
    // here on.
    const auto& cards = f.page->projectCards();
    EXPECT_EQ(f.gridOrder(), (std::vector<QWidget*>{cards[0], cards[1], cards[2], f.page->othersCard(),
                                                    f.page->containersCard()}));
    EXPECT_TRUE(f.page->noContainersState()->isVisibleTo(f.page->containersCard()));

    // Everything gone: the empty state alone.
    f.model->apply(test::snapshotAt(test::kMay1 + 2, 2));
    EXPECT_TRUE(f.page->showsEmptyState());
    EXPECT_TRUE(f.page->projectCards().empty());
    // The new snapshot has neither servers nor a Docker status, so both extra cards are hidden
    // along with the projects.
    EXPECT_FALSE(f.page->othersCard()->isVisibleTo(f.page.get()));
    EXPECT_FALSE(f.page->containersCard()->isVisibleTo(f.page.get()));
}

TEST(ProjectsPage, ContainersOnlyFromAnEngineThatAnswersShownAsTyped) {
    Fixture f;
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    // An error and no reachable flag: the engine was found but doesn't answer.
    s.docker = DockerStatus{.socketPath = "/var/run/docker.sock", .error = "Docker isn't responding on its socket."};
    f.model->apply(s);
    EXPECT_FALSE(f.page->containersCard()->isVisibleTo(f.page.get()));
    // Searches the labels at every depth, so the error text would be found wherever on the page it
    // was shown.
    for (const Label* label : f.page->findChildren<Label*>())
        EXPECT_FALSE(label->isVisibleTo(f.page.get()) && label->text().contains(QStringLiteral("responding")));

    // The name and image look like markup. A label left to guess its format would render them as a
    // link and bold text.
    s.docker = DockerStatus{.reachable = true,
                            .containers = {{.id = "0123456789ab", .name = "<a href=x>y</a>", .image = "<b>nginx</b>",
                                            .status = "Up 2 hours", .ports = {"8080\u219280"}}}};
    f.model->apply(s);
    ASSERT_TRUE(f.page->containersCard()->isVisibleTo(f.page.get()));
    EXPECT_FALSE(f.page->noContainersState()->isVisibleTo(f.page->containersCard()));
    ASSERT_EQ(f.page->containerRows().size(), 1u);
    const ContainerRowWidget* row = f.page->containerRows()[0];
    // The format needs its own check, because text() returns the string as it was set whether or
    // not it is rendered as rich text.
    for (const Label* label : {row->text()->titleLabel(), row->text()->detailLabel(), row->portsLabel()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(row->text()->titleLabel()->text(), QStringLiteral("<a href=x>y</a>"));
    EXPECT_EQ(row->text()->detailLabel()->text(), QStringLiteral("<b>nginx</b>"));
    EXPECT_EQ(row->portsLabel()->text(), QStringLiteral("8080\u219280"));
    EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("Up 2 hours"));
}

// Real servers read as the engine reads them. Stopping the http.server asks about it by its
// project, ends it, and its project leaves with the next snapshot; the folder is shown in Files.
TEST(ProjectsPage, StoppingARealServerAndShowingItsFolder) {
    test::TempDir busDir;
    // The bus is private to the test, so the click below reaches the fake file manager and not the
    // desktop's own. It is declared before the connections, which are therefore released first.
    test::PrivateBus bus(busDir);
    QDBusConnection client = bus.connect(QStringLiteral("projects-client"));
    QDBusConnection peer = bus.connect(QStringLiteral("projects-peer"));
    ASSERT_TRUE(client.isConnected() && peer.isConnected());
    test::FakeFileManager manager;
    ASSERT_TRUE(manager.publish(peer));
    {
        test::DevPeers peers;
        ASSERT_TRUE(peers.up());
        // Copied because peers.server->pid is overwritten with -1 once the process has been
        // reaped.
        const int32_t pid = peers.server->pid;
        // Other people's projects on this machine may be listed too: the test looks only at its own.
        const auto ours = [&](const SystemSnapshot& s) -> const ProjectSnapshot* {
            // The result points into the snapshot passed in and is valid for as long as that
            // lives; null means the project isn't listed.
            for (const auto& p : s.projects)
                if (p.rootPath == peers.project) return &p;
            return nullptr;
        };
        // Waits for everything the checks below rely on: the project with exactly one server, the
        // expected pid, and an engine that answers. A snapshot taken too early may lack any of
        // them.
        const auto served = [&](const SystemSnapshot& s) {
            const ProjectSnapshot* p = ours(s);
            return p && p->servers.size() == 1 && p->servers[0].pid == pid && s.docker && s.docker->reachable;
        };
        const SystemSnapshot first = peers.tickUntil(served);
        // Asserted on the returned snapshot itself, since ours(first) is dereferenced next.
        ASSERT_TRUE(served(first));
        // Within this block the name hides the project() helper above.
        const ProjectSnapshot project = *ours(first);
        Fixture f(client);
        f.model->apply(first);
        // Looks the card up by key each time, so it can be asked again after a later snapshot has
        // removed the card.
        const auto cardOf = [&]() -> ProjectCardWidget* {
            for (auto* c : f.page->projectCards())
                if (c->card().key == project.key) return c;
            return nullptr;
        };
        ProjectCardWidget* card = cardOf();
        ASSERT_TRUE(card);
        EXPECT_EQ(card->pathLabel()->text(), qs(peers.project));
        // Item 3 is the ports figure, after CPU, memory and processes.
        EXPECT_EQ(card->stats()->item(3)->valueLabel()->text(), qs(":" + std::to_string(peers.serverPort)));
        EXPECT_EQ(f.page->containerRows().size(), 3u);

        card->showInFilesButton()->click();
        // The request travels over the bus to another connection, so it arrives some time after
        // click() returns and has to be waited for.
        ASSERT_TRUE(test::waitFor([&] { return !manager.shown.isEmpty(); }));
        EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(qs(peers.project)).toString()});

        ServerRowWidget* row = card->servers()->rows().at(0);
        row->stopButton()->click();
        // The fixture's confirmer accepts, so the click both asks and stops the server.
        ASSERT_EQ(f.confirmer.asked.size(), 1u);
        EXPECT_EQ(f.confirmer.asked[0].message, "Stop " + project.name + " (" + project.servers[0].kind + ")?");
        // Collects the child and gives the signal that ended it: SIGTERM, so the server was asked
        // to end and not killed outright.
        EXPECT_EQ(test::reap(pid), SIGTERM);
        // After reaping, the system may give the number to another process, so the helper must not
        // keep it.
        peers.server->pid = -1; // reaped

        const SystemSnapshot next = peers.tick();
        EXPECT_EQ(ours(next), nullptr);
        f.model->apply(next);
        EXPECT_EQ(cardOf(), nullptr);
    }
    // Qt holds a named connection in its own table until it is removed by name; letting the local
    // objects go isn't enough.
    QDBusConnection::disconnectFromBus(QStringLiteral("projects-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("projects-peer"));
}

// "Stop all servers…" hands every server of the project to the one confirmation.
TEST(ProjectsPage, StopAllAsksOnceForEveryServer) {
    Fixture f;
    // Real processes, so that the last check can see whether a signal reached them.
    test::WaitingChild a({"/bin/sleep", "1000"});
    test::WaitingChild b({"/bin/sleep", "1001"});
    ASSERT_TRUE(a.pid > 0 && b.pid > 0);
    SystemSnapshot s = test::snapshotAt(test::kMay1, 2);
    s.processes = {test::processSnapshotOf(a.pid, "sleep"), test::processSnapshotOf(b.pid, "sleep")};
    s.projects = {project("shop", {server(a.pid, "vite", true), server(b.pid, "api")})};
    s.devServers = s.projects[0].servers;
    f.model->apply(s);
    // Replaces the fixture's acceptance and has to be set before the click, which asks at once.
    f.confirmer.whenEmpty = std::nullopt; // cancelled: nothing is signalled
    f.page->projectCards()[0]->stopAllButton()->click();
    // Two servers but a single question; asking server by server would give two entries.
    ASSERT_EQ(f.confirmer.asked.size(), 1u);
    EXPECT_EQ(f.confirmer.asked[0].message, "Stop 2 development servers?"); // one of them is busy
    EXPECT_TRUE(test::alive(a.pid) && test::alive(b.pid));
}
