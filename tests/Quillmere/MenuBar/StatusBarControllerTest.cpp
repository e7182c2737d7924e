/*
 * Runs the StatusBarController on a real AppModel with temporary files and checks the tray items,
 * their menu and the popover. Tests change settings or apply made-up snapshots, and the controller
 * reacts through the model; clicks are simulated by emitting the tray icon's signal, calling
 * clicked() or sending mouse events to popover rows. Requests for the main window end in
 * Fixture::shown, where an empty optional means that no page was asked for. Item pointers and icon
 * cache keys are compared to tell a redraw from a rebuild.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include "App/AppModel.h"
#include "DesignSystem/Clickable.h"
#include "MenuBar/PopoverAppsTab.h"
#include "MenuBar/PopoverOverviewTab.h"
#include "MenuBar/PopoverView.h"
#include "MenuBar/StatusBarController.h"
#include "MenuBar/TrayHostWatcher.h"
#include "Utilities/Formatters.h"
#include "support/ModelOptions.h"
#include "support/SettingsGuard.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

using Keys = std::vector<std::optional<MenuMetric>>;

// A controller over a real model on temporary files, fed made-up snapshots; every request to show
// the main window is recorded.
struct Fixture {
    // Members are destroyed in reverse order, so the guard, declared first, goes last, after the
    // model whose settings change the units. Keep the directory before the model and the host
    // before the controller for the same reason: the later one uses the earlier.
    test::SettingsGuard units; // the settings file sets them
    test::TempDir dir;
    std::unique_ptr<AppModel> model;
    // No bus, no tray: the items are made at once, as Qt's offscreen platform has no tray.
    TrayHostWatcher host{TrayHostWatcher::fixed(false)};
    std::unique_ptr<StatusBarController> controller;
    std::vector<std::optional<Page>> shown;
    double t = 0;

    // The settings file is written before the model is created, so the model starts with the given
    // lines. They land in the [General] section.
    explicit Fixture(const std::string& settingsLines = {}) {
        dir.write("Quillmere.conf", "[General]\n" + settingsLines + "\n");
        model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
        controller =
            std::make_unique<StatusBarController>(*model, [this](std::optional<Page> p) { shown.push_back(p); }, &host);
    }
    // The controller goes first because its callback writes to shown, which is declared after it
    // and would otherwise be destroyed before it.
    ~Fixture() { controller.reset(); }

    // Moves the clock on by two seconds per call, matching the interval, so successive snapshots
    // never share a time. Memory is fixed at 4 of 16 GB, the 25% in the tooltips; the upload rate
    // stays unset.
    void apply(double cpu, double inRate = 1000) {
        t += 2;
        SystemSnapshot s = SystemSnapshot::empty(1'800'000'000 + t);
        s.interval = 2;
        s.monotonic = 10'000 + t;
        s.cpu->usage = cpu;
        s.memory->total = 16ull << 30;
        s.memory->used = 4ull << 30;
        s.network.inRate = inRate;
        s.thermal.cpuTemperature = 52; // a machine with a sensor: the popover has its temperature row
        s.applications = {{.key = "/usr/share/applications/editor.desktop", .name = "Editor", .cpu = 0.3, .memory = 1 << 30},
                          {.key = "exe:/usr/bin/daemon", .name = "daemon", .cpu = 0.1, .memory = 1 << 20}};
        model->apply(s);
    }

    // Starts from the defaults each time, so metrics not listed are switched off and earlier
    // changes to style or caption are lost.
    void enable(std::initializer_list<MenuMetric> metrics) {
        auto items = MenuBarItemConfig::defaults();
        for (auto& i : items) i.enabled = std::find(metrics.begin(), metrics.end(), i.metric) != metrics.end();
        model->settings().setMenuBarItems(items);
    }

    // Returns the icon objects themselves; equal lists before and after a change mean that the
    // items were kept.
    std::vector<QSystemTrayIcon*> icons() const {
        std::vector<QSystemTrayIcon*> out;
        for (const auto& k : controller->itemKeys()) out.push_back(controller->item(k));
        return out;
    }

    // Taking the first key is valid even with no metric enabled, since the controller then still
    // has one item.
    QMenu* menu() const { return controller->item(controller->itemKeys().front())->contextMenu(); }
};

QStringList titles(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

TEST(StatusBarController, DefaultIsOneCombinedItemOfCPUAndMemory) {
    Fixture f;
    // The signature is the layout, a bar and the enabled metrics; it decides whether items are
    // rebuilt.
    EXPECT_EQ(f.controller->signature(), "combined|cpu,memory");
    // The combined item has no metric of its own and is found under std::nullopt.
    EXPECT_EQ(f.controller->itemKeys(), Keys{std::nullopt});
    QSystemTrayIcon* item = f.controller->item(std::nullopt);
    // Before the first snapshot an ellipsis stands in for each figure, so the item exists without
    // claiming 0%.
    EXPECT_EQ(item->toolTip(), QStringLiteral("CPU …\nMEM …"));
    EXPECT_FALSE(item->icon().isNull());
    f.apply(0.31);
    EXPECT_EQ(item->toolTip(), QStringLiteral("CPU 31%\nMEM 25%"));
    EXPECT_EQ(titles(f.menu()), (QStringList{"Open Quillmere", "Settings…", "Report a Bug…", "-", "Quit Quillmere"}));
}

TEST(StatusBarController, ItemsFollowTheLayoutAndAreRebuiltOnlyWhenTheSignatureChanges) {
    Fixture f;
    f.enable({MenuMetric::cpu, MenuMetric::memory, MenuMetric::network});
    f.model->settings().setMenuBarLayout(MenuBarLayout::separate);
    // Separate items are held in the reverse of the signature's order.
    EXPECT_EQ(f.controller->itemKeys(), (Keys{MenuMetric::network, MenuMetric::memory, MenuMetric::cpu}));
    EXPECT_EQ(f.controller->signature(), "separate|cpu,memory,network");
    const auto separate = f.icons();

    // Style, caption, temperature source and units redraw the images of the same items.
    f.apply(0.2, 1'260'000);
    auto items = f.model->settings().menuBarItems();
    items[0].style = MenuItemStyle::both;
    items[0].showCaption = false;
    f.model->settings().setMenuBarItems(items);
    f.model->settings().setTemperatureSource(TemperatureSource::hottest);
    f.model->settings().setTemperatureUnit(TemperatureUnit::fahrenheit);
    f.model->settings().setRateUnit(RateUnit::bits);
    // Compares pointers: none of the settings above is part of the signature, so the same objects
    // must remain.
    EXPECT_EQ(f.icons(), separate);
    // 1,260,000 bytes per second times 8 is 10.08 million bits, shown as 10.1 Mbps.
    EXPECT_EQ(f.controller->item(MenuMetric::network)->toolTip(), QStringLiteral("↓ DOWN 10.1 Mbps\n↑ UP 0 bps"));

    f.model->settings().setMenuBarLayout(MenuBarLayout::combined);
    EXPECT_EQ(f.controller->itemKeys(), Keys{std::nullopt});
    EXPECT_EQ(f.controller->item(std::nullopt)->toolTip(),
              QStringLiteral("CPU 20%\nMEM 25%\n↓ DOWN 10.1 Mbps\n↑ UP 0 bps"));

    // Nothing enabled: one item with the gauge symbol, in either layout.
    f.enable({});
    EXPECT_EQ(f.controller->item(std::nullopt)->toolTip(), QStringLiteral("Quillmere"));
    f.model->settings().setMenuBarLayout(MenuBarLayout::separate);
    // Nothing follows the bar when no metric is enabled, and the fallback item again uses the key
    // without a metric.
    EXPECT_EQ(f.controller->signature(), "separate|");
    EXPECT_EQ(f.controller->itemKeys(), Keys{std::nullopt});
    EXPECT_EQ(f.controller->item(std::nullopt)->toolTip(), QStringLiteral("Quillmere"));
}

TEST(StatusBarController, TheImageIsNotSetAgainWhenTheFiguresDidNotChange) {
    Fixture f;
    f.enable({MenuMetric::cpu, MenuMetric::network});
    f.model->settings().setMenuBarLayout(MenuBarLayout::separate);
    f.apply(0.5);
    QSystemTrayIcon* cpu = f.controller->item(MenuMetric::cpu);
    QSystemTrayIcon* network = f.controller->item(MenuMetric::network);
    // QIcon's cache key changes when another image is set, so an equal key shows that the icon was
    // left alone.
    const qint64 cpuKey = cpu->icon().cacheKey();
    const qint64 networkKey = network->icon().cacheKey();

    f.apply(0.5); // a new snapshot, the same figures
    EXPECT_EQ(cpu->icon().cacheKey(), cpuKey);
    EXPECT_EQ(network->icon().cacheKey(), networkKey);

    // The tooltip and image work with whole percents, so 50% to 51% is a visible change, while the
    // network figure is the same and its icon must stay untouched.
    f.apply(0.51); // only the CPU figure changed
    EXPECT_NE(cpu->icon().cacheKey(), cpuKey);
    EXPECT_EQ(network->icon().cacheKey(), networkKey);
}

TEST(StatusBarController, LeftClickTogglesThePopoverAndTheDemand) {
    Fixture f;
    QSystemTrayIcon* item = f.controller->item(std::nullopt);
    PopoverView& popover = f.controller->popover();
    // The signal is emitted directly, because the offscreen platform has no tray to click.
    emit item->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(popover.isVisible());
    EXPECT_TRUE(f.model->demand().popoverVisible);
    // A right click opens the menu and leaves the popover alone.
    emit item->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(popover.isVisible());
    emit item->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_FALSE(f.model->demand().popoverVisible);
    // Any other close ends the demand too.
    emit item->activated(QSystemTrayIcon::Trigger);
    // Closes the popover without the controller's toggle. The demand must end here as well, or the
    // model would go on treating the popover as visible.
    popover.close();
    EXPECT_FALSE(f.model->demand().popoverVisible);
}

TEST(StatusBarController, MenuActionsOpenTheWindow) {
    Fixture f;
    // Any page but settings would do: the first action must leave the selection alone, the second
    // must change it.
    f.model->navigation().setSelectedPage(Page::memory);
    f.menu()->actions()[0]->trigger();
    EXPECT_EQ(f.model->navigation().selectedPage(), Page::memory);
    f.menu()->actions()[1]->trigger();
    EXPECT_EQ(f.model->navigation().selectedPage(), Page::settings);
    EXPECT_EQ(f.shown, (std::vector<std::optional<Page>>{std::nullopt, Page::settings}));
}

TEST(StatusBarController, ThePopoverTabIsStoredAndRestored) {
    {
        // The inner block ends the first fixture, its model and its files before the second one is
        // built.
        Fixture f("popoverTab=apps");
        PopoverView& popover = f.controller->popover();
        EXPECT_EQ(popover.tab(), "apps");
        // The popover itself is never shown here, so isVisible() would be false for every tab;
        // isVisibleTo() tells which tab would appear.
        EXPECT_TRUE(popover.appsTab().isVisibleTo(&popover));
        popover.selectTab("dev");
        EXPECT_EQ(f.model->settings().popoverTab(), "dev");
    }
    Fixture unknown("popoverTab=charts");
    PopoverView& popover = unknown.controller->popover();
    // An unknown name is kept as it was stored, and the overview is shown in its place.
    EXPECT_EQ(popover.tab(), "charts");
    EXPECT_TRUE(popover.overviewTab().isVisibleTo(&popover));
    EXPECT_FALSE(popover.appsTab().isVisibleTo(&popover));
}

TEST(StatusBarController, RowsOpenTheirPage) {
    Fixture f;
    // The snapshot comes before the click, so the rows have figures; its CPU temperature supplies
    // the sixth row.
    f.apply(0.4);
    PopoverView& popover = f.controller->popover();
    f.controller->clicked(f.controller->item(std::nullopt));
    auto& rows = popover.overviewTab().rows();
    // Stops the test on a wrong count, since rows[3] is used below and would be another row or out
    // of range.
    ASSERT_EQ(rows.size(), 6u); // no battery
    EXPECT_EQ(rows[0]->row().value, "40%");
    QTest::mouseClick(rows[3], Qt::LeftButton); // network
    EXPECT_EQ(f.model->navigation().selectedPage(), Page::network);
    // The row leaves the popover open; the window takes the focus and the popup closes itself.
    EXPECT_TRUE(popover.isVisible());

    popover.selectTab("apps");
    // The search returns the Clickable objects inside the rows, so the click below is sent to the
    // parent of the first one.
    auto rowsOfApps = popover.appsTab().findChildren<Clickable*>();
    ASSERT_FALSE(rowsOfApps.empty());
    // The largest memory user.
    QTest::mouseClick(qobject_cast<QWidget*>(rowsOfApps.front()->parent()), Qt::LeftButton);
    EXPECT_EQ(f.model->navigation().selectedPage(), Page::applications);
    // An application row selects its application as well as the page. The editor, with 1 << 30
    // bytes against the daemon's 1 << 20, comes first.
    EXPECT_EQ(f.model->navigation().selectedAppKey(), "/usr/share/applications/editor.desktop");
    EXPECT_EQ(f.shown, (std::vector<std::optional<Page>>{Page::network, Page::applications}));
}
