/*
 * Drives the settings page with synthesised clicks and key presses over a real model, then checks
 * what reached the settings file, the history database, the autostart folder and the update
 * server. Tests build a Fixture, place starting values through the model, call open() and mostly
 * fetch a view with tab<T>(), which switches the page first. Effects on the desktop land in the
 * fixture's fields, while history and login entries are really written, below a temporary folder.
 * Two measures recur: `applied` counts hand-overs to the engines, and stored() reads the file
 * afresh, so a value held only in memory would not pass. Update tests add a Site, whose answer can
 * change between two checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "App/AppModel.h"
#include "App/LoginItem.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Stepper.h"
#include "DesignSystem/TabStrip.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Toggle.h"
#include "Features/Settings/DataTab.h"
#include "Features/Settings/GeneralTab.h"
#include "Features/Settings/MenuBarTab.h"
#include "Features/Settings/PrivacyTab.h"
#include "Features/Settings/SettingRow.h"
#include "Features/Settings/SettingsGroup.h"
#include "Features/Settings/SettingsPage.h"
#include "Features/Settings/UpdatesTab.h"
#include "Platform/Command.h"
#include "support/AccessEvents.h"
#include "support/DesktopFileValidate.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
#include "support/ScriptedConfirmer.h"
#include "support/SettingsGuard.h"
#include "support/Snapshots.h"
#include "support/TLSServer.h"
#include "support/TempDir.h"
#include "support/UrlCatcher.h"

using namespace quillmere;
using Tab = SettingsPresenter::SettingsTab;

namespace {

// The maker's site, served on loopback over TLS by a CA made for the test.
struct Site {
    // Declared before `server`, which is built from it: members are initialised in the order they
    // are declared.
    test::TestCertificates certificates = test::TestCertificates::make();
    // Read at each request, so a test changes the next reply by assigning here while the server
    // keeps running. The handler reaches it through `this`, so a Site has to stay where it was
    // built.
    test::TLSServer::Answer answer;
    test::TLSServer server{certificates, [this](const std::string&) { return answer; }};

    // The running version is fixed at 1.4, which makes a manifest with 1.5 newer and one with
    // 1.4.0 equal. The test's own authority is passed along because no system certificate store
    // knows it, and the TLS connection would be refused.
    UpdateChecker::Options options(const std::string& base) const {
        UpdateChecker::Options o{.siteBase = base, .currentVersion = "1.4"};
        o.extraAuthorities = QByteArray::fromStdString(certificates.authority);
        return o;
    }
    // Joins the parts without escaping, so neither argument may hold a quote or a backslash.
    // manifest("1.5", "x") gives {"version":"1.5","file":"x"}.
    std::string manifest(const std::string& version, const std::string& file) const {
        return R"({"version":")" + version + R"(","file":")" + file + R"("})";
    }
};

// A settings page over a real model on files in a temporary folder; what it would do to the
// desktop is recorded instead.
struct Fixture {
    // First member, hence destroyed last: the model and the page are gone before the folder with
    // their files is removed.
    test::TempDir dir;
    test::SettingsGuard units;
    // The home folder lies inside `dir`, so the autostart entry and the data folder never touch
    // those of the user who runs the tests.
    Env env = Env::make(dir / "home");
    std::unique_ptr<AppModel> model;
    int applied = 0;
    // Shared with the page's services. A test sets `answers` before the click that asks and reads
    // `asked` afterwards.
    std::shared_ptr<test::ScriptedConfirmer> confirmer = std::make_shared<test::ScriptedConfirmer>();
    std::vector<QString> revealed;
    std::vector<std::vector<std::string>> started;
    int reports = 0;
    // This and `notificationSettings` are copied into the services when open() runs, so a test
    // sets them before it; a later change reaches only the next page.
    bool processesVisible = true;
    std::optional<std::vector<std::string>> notificationSettings;
    // Refers to *model, so it may not outlive it.
    std::unique_ptr<SettingsPage> page;

    // `configure` sees the options after the temporary paths are filled in and before the model is
    // built from them. That is the one moment to change a path or the update site.
    explicit Fixture(const std::function<void(AppModel::Options&)>& configure = {}) {
        AppModel::Options options = test::modelOptionsIn(dir);
        if (configure) configure(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
    // The page is dropped by hand because this body runs before the members are destroyed. What
    // the page still asked of the worker is then waited for while the model and the folder exist.
    ~Fixture() {
        page.reset();
        model->settleWorker(10);
    }

    // The recording callbacks hold `this`, so the fixture must outlive the page. The login
    // callbacks work on a copy of `env` and go to the real LoginItem, so the switch is tested
    // against a file and not against a flag.
    SettingsServices services() {
        SettingsServices s;
        s.applySettings = [this] { ++applied; };
        s.loginEnabled = [env = env] { return LoginItem::isEnabled(env); };
        s.setLogin = [env = env](bool on) { LoginItem::set(on, env, "/usr/bin/quillmere"); };
        s.confirmer = confirmer;
        // Goes through Qt's dispatcher, so a test that clicks a link sets up a UrlCatcher first;
        // with no handler registered, Qt would pass the address to the desktop.
        s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
        s.reveal = [this](const QString& path) { revealed.push_back(path); };
        s.reportBug = [this](QWidget*) { ++reports; };
        s.startDetached = [this](const std::vector<std::string>& command) { started.push_back(command); };
        s.dataFolder = env.appDataFolder();
        s.home = env.home;
        s.processesVisible = processesVisible;
        s.notificationSettings = notificationSettings;
        return s;
    }

    // Also used to open a second page on the same model. The new page is built before the old one
    // is destroyed by the assignment, and references to the old page's views are dead afterwards.
    // Handling events once lets the show and the layout take place before a test clicks.
    SettingsPage& open(QSize size = {1000, 760}) {
        page = std::make_unique<SettingsPage>(*model, services());
        page->resize(size);
        page->show();
        QApplication::processEvents();
        return *page;
    }
    // T has to be the view class that belongs to `which`, since the cast's result is dereferenced.
    // After a change of tabs the tests call this again instead of using the earlier reference.
    template <typename T>
    T& tab(Tab which) {
        page->selectTab(which);
        auto* view = qobject_cast<T*>(page->tabView());
        EXPECT_NE(view, nullptr);
        return *view;
    }

    // The settings as the file holds them now.
    Preferences stored() const { return AppSettings(QString::fromStdString(dir / "Quillmere.conf")).values(); }
    // Tells a write of equal values from no write at all, which stored() can't. last_write_time
    // throws when the file is missing, so a test stores some setting before it calls this.
    std::filesystem::file_time_type written() const { return std::filesystem::last_write_time(dir / "Quillmere.conf"); }
    std::string sqlite(const std::string& query) const {
        // Asks the sqlite3 program, so only what is really in the file counts, not what the model
        // remembers. The output keeps its line end: a count of zero reads "0\n". A run that fails
        // gives "<failed>".
        return Command::run("/usr/bin/sqlite3", {dir / "history.sqlite", query}, 10).value_or("<failed>");
    }
};

// Sends press and release through Qt's event handling instead of calling a slot, so a disabled
// button stays as inert as it is for a user.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// The segments are parts of one widget, so the click is aimed at the rectangle of the segment.
// `index` counts from 0: 1 is the second choice.
void chooseSegment(SegmentedControl* control, int index) {
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(index).center());
}

// Local midnight in seconds since the epoch. With tm_isdst at -1, mktime works out whether summer
// time held at midnight. Keeping the flag of the present moment would be an hour off on a day the
// clocks change.
Date startOfToday() {
    const auto now = static_cast<std::time_t>(Clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return static_cast<Date>(std::mktime(&local));
}

} // namespace

// All cases run on one page, so changes pile up from case to case. Each case therefore touches a
// setting of its own and compares `applied` with its value just before the action.
TEST(SettingsPage, OpensOnGeneralAndHandsTheEnginesEachRealChangeOnce) {
    Fixture f;
    f.model->settings().setMenuBarItems(MenuBarItemConfig::defaults()); // the file exists before the first click
    SettingsPage& page = f.open();
    EXPECT_EQ(page.tab(), Tab::general);
    EXPECT_EQ(page.tabStrip()->current(), 0);
    EXPECT_EQ(page.groups().size(), 3u);
    for (Tab t : SettingsPresenter::allTabs) page.selectTab(t);
    page.selectTab(Tab::general);
    EXPECT_EQ(f.applied, 0) << "opening the page and drawing its tabs hands nothing on";
    // An open page is entered in the model's demand as "settings" and nothing else, whichever tabs
    // were visited.
    EXPECT_EQ(f.model->demand().pages, (std::set<std::string>{"settings"}));

    // `stored` judges the values read back from the file. `applies` is the number of hand-overs
    // the action must cause: 1 for intervals, process options, idle time and retention, 0 for the
    // rest.
    struct Case {
        const char* name;
        Tab tab;
        std::function<void(SettingsPage&)> act;
        std::function<bool(const Preferences&)> stored;
        int applies;
    };
    // Looked up when the action runs, because tabView() is the view of the tab selected just
    // before it.
    const auto general = [](SettingsPage& p) { return qobject_cast<GeneralTab*>(p.tabView()); };
    const auto data = [](SettingsPage& p) { return qobject_cast<DataTab*>(p.tabView()); };
    // The stepper cases expect one step from the defaults: window open 2 to 3, background 5 to 4,
    // idle 2 to 3 hours, retention 30 to 29 days. A changed default therefore changes these
    // numbers too.
    for (const auto& c : std::vector<Case>{
             {"window open +1", Tab::general, [&](SettingsPage& p) { click(general(p)->foregroundInterval()->incrementButton()); },
              [](const Preferences& s) { return s.foregroundInterval == 3; }, 1},
             {"in the background −1", Tab::general, [&](SettingsPage& p) { click(general(p)->backgroundInterval()->decrementButton()); },
              [](const Preferences& s) { return s.backgroundInterval == 4; }, 1},
             {"system processes off", Tab::data, [&](SettingsPage& p) { click(data(p)->systemProcesses()); },
              [](const Preferences& s) { return !s.includeSystemProcesses; }, 1},
             {"project detection off", Tab::data, [&](SettingsPage& p) { click(data(p)->projectDetection()); },
              [](const Preferences& s) { return !s.projectDetection; }, 1},
             {"idle servers +1", Tab::data, [&](SettingsPage& p) { click(data(p)->idleThreshold()->incrementButton()); },
              [](const Preferences& s) { return s.idleThresholdHours == 3; }, 1},
             {"retention −1", Tab::data, [&](SettingsPage& p) { click(data(p)->retention()->decrementButton()); },
              [](const Preferences& s) { return s.retentionDays == 29; }, 1},
             // Units, the tray and the update switch take effect without the engines.
             {"°F", Tab::general, [&](SettingsPage& p) { chooseSegment(general(p)->temperatureUnit(), 1); },
              [](const Preferences& s) { return s.temperatureUnit == TemperatureUnit::fahrenheit; }, 0},
             {"Mbps", Tab::general, [&](SettingsPage& p) { chooseSegment(general(p)->rateUnit(), 1); },
              [](const Preferences& s) { return s.rateUnit == RateUnit::bits; }, 0},
             {"whole computer", Tab::general, [&](SettingsPage& p) { chooseSegment(general(p)->cpuScale(), 1); },
              [](const Preferences& s) { return s.cpuScale == CPUScale::perMac; }, 0},
             {"one item per metric", Tab::menuBar,
              [&](SettingsPage& p) { qobject_cast<MenuBarTab*>(p.tabView())->layoutPicker()->menu()->actions().at(2)->trigger(); },
              [](const Preferences& s) { return s.menuBarLayout == MenuBarLayout::separate; }, 0},
             {"hottest sensor", Tab::menuBar,
              [&](SettingsPage& p) {
                  // Triggers the third entry directly; the menu is never popped up, which would
                  // wait for input.
                  qobject_cast<MenuBarTab*>(p.tabView())->temperatureSourcePicker()->menu()->actions().at(2)->trigger();
              },
              [](const Preferences& s) { return s.temperatureSource == TemperatureSource::hottest; }, 0},
             {"no daily update check", Tab::updates, [&](SettingsPage& p) { click(qobject_cast<UpdatesTab*>(p.tabView())->automatic()); },
              [](const Preferences& s) { return !s.checkForUpdates; }, 0},
         }) {
        // The tab is chosen before the count is taken, so that the difference below belongs to the
        // action alone.
        page.selectTab(c.tab);
        const int before = f.applied;
        c.act(page);
        EXPECT_EQ(f.applied - before, c.applies) << c.name;
        EXPECT_TRUE(c.stored(f.stored())) << c.name << ": stored at once";
    }
    // The formatters' unit is one value for the whole process, so it can be read here without
    // going through the page.
    EXPECT_EQ(Formatters::temperatureUnit.load(), TemperatureUnit::fahrenheit) << "units reach the formatters";

    // Controls drawn again from the changed values hand nothing on.
    const int before = f.applied;
    // Going to another tab and back makes the general tab show the values changed above: 3 seconds
    // and the second temperature unit. Filling controls must not be taken for a user's change.
    page.selectTab(Tab::data);
    page.selectTab(Tab::general);
    EXPECT_EQ(general(page)->foregroundInterval()->text(), QStringLiteral("3 s"));
    EXPECT_EQ(general(page)->temperatureUnit()->current(), 1);
    EXPECT_EQ(f.applied, before);
}

// At an end a stepper's button does nothing: no write, no hand-over.
TEST(SettingsPage, SteppersStopAtTheirEndsWithoutWriting) {
    // `place` stores the end value before the page opens. This also creates the settings file that
    // written() needs, and it goes past the page, so `applied` is still 0.
    struct Case {
        const char* name;
        Tab tab;
        std::function<void(AppSettings&)> place;
        std::function<Stepper*(SettingsTabView*)> stepper;
        bool atTop;
        // The unit is fixed text with no singular, hence "1 days".
        QString shown;
    };
    const auto general = [](SettingsTabView* v) { return qobject_cast<GeneralTab*>(v); };
    const auto data = [](SettingsTabView* v) { return qobject_cast<DataTab*>(v); };
    for (const auto& c : std::vector<Case>{
             {"window open at 10 s", Tab::general, [](AppSettings& s) { s.setForegroundInterval(10); },
              [&](SettingsTabView* v) { return general(v)->foregroundInterval(); }, true, "10 s"},
             {"window open at 1 s", Tab::general, [](AppSettings& s) { s.setForegroundInterval(1); },
              [&](SettingsTabView* v) { return general(v)->foregroundInterval(); }, false, "1 s"},
             {"background at 30 s", Tab::general, [](AppSettings& s) { s.setBackgroundInterval(30); },
              [&](SettingsTabView* v) { return general(v)->backgroundInterval(); }, true, "30 s"},
             {"background at 2 s", Tab::general, [](AppSettings& s) { s.setBackgroundInterval(2); },
              [&](SettingsTabView* v) { return general(v)->backgroundInterval(); }, false, "2 s"},
             {"idle at 24 h", Tab::data, [](AppSettings& s) { s.setIdleThresholdHours(24); },
              [&](SettingsTabView* v) { return data(v)->idleThreshold(); }, true, "24 h"},
             {"idle at 1 h", Tab::data, [](AppSettings& s) { s.setIdleThresholdHours(1); },
              [&](SettingsTabView* v) { return data(v)->idleThreshold(); }, false, "1 h"},
             {"history at 90 days", Tab::data, [](AppSettings& s) { s.setRetentionDays(90); },
              [&](SettingsTabView* v) { return data(v)->retention(); }, true, "90 days"},
             {"history at 1 day", Tab::data, [](AppSettings& s) { s.setRetentionDays(1); },
              [&](SettingsTabView* v) { return data(v)->retention(); }, false, "1 days"},
         }) {
        // A fresh fixture for each case, so the file holds just the one value placed and no
        // earlier case can have moved its time.
        Fixture f;
        c.place(f.model->settings());
        SettingsPage& page = f.open();
        page.selectTab(c.tab);
        Stepper* stepper = c.stepper(page.tabView());
        EXPECT_EQ(stepper->text(), c.shown) << c.name;
        // Taken once the tab is on screen, so that only the click and the key press can make a
        // difference.
        const Preferences before = f.stored();
        const auto time = f.written();
        QToolButton* end = c.atTop ? stepper->incrementButton() : stepper->decrementButton();
        EXPECT_FALSE(end->isEnabled()) << c.name;
        // Two separate ways to step: the button is disabled and ignores the click, but the key
        // goes to the stepper itself, which must stop at its end without the button's help.
        click(end);
        QTest::keyClick(stepper, c.atTop ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(f.applied, 0) << c.name;
        EXPECT_EQ(f.stored(), before) << c.name;
        EXPECT_EQ(f.written(), time) << c.name << ": nothing written";
        EXPECT_EQ(stepper->text(), c.shown) << c.name;
    }
}

// The two steppers are independent: a background interval below the foreground one is allowed.
TEST(SettingsPage, IntervalsMoveIndependently) {
    // Starts at 9 and 3 and ends at 10 and 2, with the foreground interval far above the
    // background one. Neither value drags the other along, and each click is handed on once.
    Fixture f;
    f.model->settings().setForegroundInterval(9);
    f.model->settings().setBackgroundInterval(3);
    f.open();
    auto& general = f.tab<GeneralTab>(Tab::general);
    click(general.foregroundInterval()->incrementButton());
    click(general.backgroundInterval()->decrementButton());
    EXPECT_EQ(f.stored().foregroundInterval, 10);
    EXPECT_EQ(f.stored().backgroundInterval, 2);
    EXPECT_EQ(f.applied, 2);
}

// The entry file is the only record of this switch; no preference mirrors it. The test follows the
// file through on and off, and `applied` stays at 0 because the engines have no part in it.
TEST(SettingsPage, LoginSwitchWritesAndRemovesTheAutostartEntry) {
    Fixture f;
    f.open();
    auto& general = f.tab<GeneralTab>(Tab::general);
    // Built from the same `env` the services use, so this is the very file the switch writes.
    const std::string entry = LoginItem::entryPath(f.env);
    EXPECT_FALSE(general.launchAtLogin()->isChecked());

    click(general.launchAtLogin());
    ASSERT_TRUE(std::filesystem::exists(entry));
    // An empty result means the validator had no complaint; otherwise its text appears in the
    // failure.
    EXPECT_EQ(test::validateDesktopFile(entry), "");
    EXPECT_TRUE(general.launchAtLogin()->isChecked());
    EXPECT_EQ(general.startup()->footer(), std::nullopt);

    // The state survives a change of tabs, and a new page reads it from the system.
    f.page->selectTab(Tab::data);
    EXPECT_TRUE(f.tab<GeneralTab>(Tab::general).launchAtLogin()->isChecked());
    // Replaces the page, so `general` from above is dead and the tab is fetched anew.
    f.open();
    EXPECT_TRUE(f.tab<GeneralTab>(Tab::general).launchAtLogin()->isChecked());

    click(f.tab<GeneralTab>(Tab::general).launchAtLogin());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(f.tab<GeneralTab>(Tab::general).launchAtLogin()->isChecked());
    EXPECT_EQ(f.applied, 0);
}

// A file where the autostart folder belongs (as root, modes would refuse nothing).
TEST(SettingsPage, AFailedLoginWriteShowsWhyAndLeavesTheSwitchOff) {
    Fixture f;
    // The path is kept because removing this file later is what lets the second click succeed.
    const std::string blocker = f.dir.write("home/.config/autostart", "not a folder");
    f.open();
    auto& general = f.tab<GeneralTab>(Tab::general);
    click(general.launchAtLogin());
    // The switch shows what the system says, not what was clicked: no entry was written, so it is
    // off again.
    EXPECT_FALSE(general.launchAtLogin()->isChecked());
    ASSERT_TRUE(general.startup()->footer());
    // The footer carries the reason, here with the path that could not be made, and is closed with
    // a full stop.
    EXPECT_TRUE(general.startup()->footer()->contains(QStringLiteral("autostart"))) << ss(*general.startup()->footer());
    EXPECT_TRUE(general.startup()->footer()->endsWith(QLatin1Char('.')));
    // isVisibleTo asks whether the label would show if the page did, so the answer doesn't depend
    // on the window itself.
    EXPECT_TRUE(general.startup()->footerLabel()->isVisibleTo(f.page.get()));
    f.page->selectTab(Tab::privacy);
    EXPECT_TRUE(f.tab<GeneralTab>(Tab::general).startup()->footer()) << "kept while the page is shown";

    // The next successful use clears it.
    std::filesystem::remove(blocker);
    click(f.tab<GeneralTab>(Tab::general).launchAtLogin());
    EXPECT_TRUE(f.tab<GeneralTab>(Tab::general).launchAtLogin()->isChecked());
    EXPECT_EQ(f.tab<GeneralTab>(Tab::general).startup()->footer(), std::nullopt);
}

TEST(SettingsPage, MenuBarArrowsReorderTheTrayItemsAndStoreThem) {
    using M = MenuMetric;
    Fixture f;
    auto items = MenuBarItemConfig::defaults();
    // Given a style of its own, so that the check after the switch would notice an item rebuilt
    // with default values.
    items[2].style = MenuItemStyle::both; // network
    f.model->settings().setMenuBarItems(items);
    f.open();
    auto& tab = f.tab<MenuBarTab>(Tab::menuBar);
    EXPECT_EQ(tab.shownOrder(), (std::vector{M::cpu, M::memory, M::network, M::gpu, M::temperature, M::disk, M::battery, M::power}));
    EXPECT_EQ(tab.item(M::cpu).up->accessibleName(), QStringLiteral("Move CPU up"));
    EXPECT_EQ(tab.item(M::cpu).down->accessibleName(), QStringLiteral("Move CPU down"));

    // Swaps CPU with Memory right below it. Network stays at index 2 and CPU lands at index 1, the
    // places the checks on `enabled` further down rely on.
    click(tab.item(M::cpu).down);
    const auto order = std::vector{M::memory, M::cpu, M::network, M::gpu, M::temperature, M::disk, M::battery, M::power};
    EXPECT_EQ(tab.shownOrder(), order);
    std::vector<M> stored;
    for (const auto& item : f.stored().menuBarItems) stored.push_back(item.metric);
    EXPECT_EQ(stored, order);

    // At the ends the arrows are there but move and store nothing.
    const auto time = f.written();
    // Memory is first and Power last after the move. Unlike a stepper's buttons, these arrows stay
    // enabled at the ends, so the click does arrive and has to be dropped by the move itself.
    click(tab.item(M::memory).up);
    click(tab.item(M::power).down);
    EXPECT_TRUE(tab.item(M::memory).up->isEnabled());
    EXPECT_EQ(tab.shownOrder(), order);
    EXPECT_EQ(f.written(), time);

    // A switch changes only its item's `enabled`.
    click(tab.item(M::network).enabled);
    // Network was off by default and the click turned it on. CPU, on by default, is turned off
    // next.
    const auto after = f.stored().menuBarItems;
    EXPECT_TRUE(after[2].enabled);
    EXPECT_EQ(after[2].style, MenuItemStyle::both);
    click(tab.item(M::cpu).enabled);
    EXPECT_FALSE(f.stored().menuBarItems[1].enabled);
    EXPECT_EQ(f.applied, 0);
}

// "Delete history" on a real database: every data table empties and today's totals read zero,
// also when the page is left while the deletion runs.
TEST(SettingsPage, DeleteHistoryAsksThenEmptiesEveryTableAndTheTotals) {
    Fixture f;
    // Four whole minutes before the current one, but never before midnight, as the samples must
    // count towards today. With the clock at 1000 s the minute starts at 960 and `start` is 720,
    // so the snapshots fall on 720, 780, 840 and 900. Shortly after midnight `start` is midnight
    // itself.
    const Date start = std::max(startOfToday(), std::floor(Clock::now() / 60) * 60 - 240);
    // Runs on the model's worker later than this line, so it takes the history and the start by
    // value.
    f.model->post([history = f.model->history(), start] {
        for (int i = 0; i <= 3; ++i) {
            auto s = test::snapshotAt(start + 60 * i, 60, {test::appWith("/usr/share/applications/x.desktop", 0.5, 1 << 20)});
            // Rates above zero give today's totals something to lose; the check on diskRead before
            // the deletion depends on it.
            s.disk.readBytesPerSec = 1000;
            s.network.inRate = 500;
            history->ingest(s);
        }
        // The samples have to be in the file before sqlite3 counts them. The three calls after
        // this put rows into the alert, session and storage tables, which snapshots don't fill.
        history->flush();
        history->recordAlert(start, "sustainedCPU", "warning", "CPU", "Busy.", std::nullopt);
        history->finishSession(history->startSession("Build", start), "Build", start, start + 60, "{}");
        history->recordStorage("/", 1'000'000, start);
    });
    // Asked for after the post, then settled together with it, so the totals read below include
    // the new samples.
    f.model->totals().refresh();
    ASSERT_TRUE(f.model->settleWorker(10));
    ASSERT_GT(f.model->totals().daily().today.diskRead, 0);
    const std::vector<std::string> tables{"system_samples", "apps", "app_samples", "alerts", "sessions", "storage_snapshots"};
    // Every table must hold rows first; otherwise finding it empty after the deletion would prove
    // nothing.
    for (const auto& table : tables) EXPECT_NE(f.sqlite("SELECT COUNT(*) FROM " + table), "0\n") << table;

    f.open();
    auto& data = f.tab<DataTab>(Tab::data);
    f.confirmer->answers = {std::nullopt}; // cancelled
    click(data.deleteHistory());
    // Lets the question be put and its scripted answer be taken before `asked` is read.
    QApplication::processEvents();
    ASSERT_EQ(f.confirmer->asked.size(), 1u);
    EXPECT_EQ(f.confirmer->asked[0].message, "Delete all stored history?");
    EXPECT_EQ(f.confirmer->asked[0].informative,
              "This removes the local metric history, alerts and sessions. It can't be undone.");
    EXPECT_EQ(f.confirmer->titles(0), (std::vector<std::string>{"Delete history", "Cancel"}));
    EXPECT_TRUE(f.confirmer->asked[0].buttons[0].destructive);
    ASSERT_TRUE(f.model->settleWorker(10));
    EXPECT_NE(f.sqlite("SELECT COUNT(*) FROM system_samples"), "0\n") << "cancel deletes nothing";

    // The index of the chosen button: 0 is "Delete history", the destructive one.
    f.confirmer->answers = {size_t{0}};
    click(data.deleteHistory());
    QApplication::processEvents();
    f.page.reset(); // left at once
    ASSERT_TRUE(f.model->settleWorker(10));
    for (const auto& table : tables) EXPECT_EQ(f.sqlite("SELECT COUNT(*) FROM " + table), "0\n") << table;
    // The totals are emptied in the model with no page left to ask for it.
    EXPECT_EQ(f.model->totals().daily().today, Totals{});
    EXPECT_EQ(f.applied, 0);
}

TEST(SettingsPage, DataTabShowsWhereTheHistoryLiesAndWhyItIsNotKept) {
    Fixture f;
    f.open();
    auto& data = f.tab<DataTab>(Tab::data);
    EXPECT_EQ(data.history()->footer(),
              QStringLiteral("Stored in ~/.local/share/Quillmere. Minute averages roll up to 15-minute and hourly buckets as they age."));
    click(data.showInFiles());
    // The footer shortens the home folder to "~", but the file manager is handed the full path of
    // the database file.
    EXPECT_EQ(f.revealed, std::vector<QString>{qs(f.env.appDataFolder() + "/history.sqlite")});
    EXPECT_EQ(data.history()->rows().size(), 3u);

    // A history that cannot be opened: the footer says so as soon as the model learns it.
    Fixture broken([](AppModel::Options& o) {
        // Puts a plain file where a folder would have to be, so the database below it can't be
        // created.
        const std::string blocker = *o.historyPath + ".d";
        std::ofstream(blocker) << "a file where the folder belongs";
        o.historyPath = blocker + "/history.sqlite";
    });
    broken.open();
    auto& brokenData = broken.tab<DataTab>(Tab::data);
    // The failure becomes known on the worker. The tab was fetched before this wait and its footer
    // is read after it, so the view already on screen has to take up the news.
    ASSERT_TRUE(broken.model->settleWorker(10));
    ASSERT_TRUE(broken.model->historyError());
    const QString footer = brokenData.history()->footer().value_or(QString());
    // The status begins on a line of its own, after the usual text about where the history is
    // stored.
    EXPECT_TRUE(footer.contains(QStringLiteral("\nHistory hasn't been saved since "))) << ss(footer);
    EXPECT_TRUE(footer.contains(qs(broken.model->historyError()->message))) << ss(footer);
}

TEST(SettingsPage, PrivacyTabShowsWhatThisComputerAllowsAndActs) {
    test::UrlCatcher browser(QStringLiteral("https"));
    // Both states of the computer, each on its own fixture, since the services are fixed when the
    // page opens. Where something isn't allowed or no program is found, the mark or button doesn't
    // exist at all, hence the comparison with nullptr.
    for (const bool visible : {true, false}) {
        Fixture f;
        f.processesVisible = visible;
        f.notificationSettings = visible ? std::optional<std::vector<std::string>>({"/usr/bin/gnome-control-center", "notifications"})
                                         : std::nullopt;
        f.open();
        auto& privacy = f.tab<PrivacyTab>(Tab::privacy);
        EXPECT_EQ(privacy.groups().size(), 4u);
        ASSERT_EQ(privacy.permissionRows().size(), 4u);
        EXPECT_EQ(PrivacyTab::grantedMark(privacy.permissionRows()[0]) != nullptr, visible);
        EXPECT_EQ(privacy.openNotificationSettings() != nullptr, visible);
        // The last two rows only inform: they have no control in either state.
        for (size_t i = 2; i < 4; ++i) EXPECT_EQ(privacy.permissionRows()[i]->control(), nullptr) << i;
        if (visible) {
            click(privacy.openNotificationSettings());
            EXPECT_EQ(f.started, (std::vector<std::vector<std::string>>{{"/usr/bin/gnome-control-center", "notifications"}}));
        }
    }

    Fixture f;
    f.open();
    auto& privacy = f.tab<PrivacyTab>(Tab::privacy);
    // Each button shows the word it is given and is heard with what it acts on, as its row says.
    const auto heardAs = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    for (const auto& [button, shown, heard] : {std::tuple{privacy.report(), "Report\u2026", "Report a bug"},
                                               std::tuple{privacy.read(), "Read\u2026", "Read Disclaimer"},
                                               std::tuple{privacy.reset(), "Reset", "Reset all settings"}}) {
        EXPECT_EQ(button->text(), QString::fromUtf8(shown));
        EXPECT_EQ(heardAs(button), QString::fromUtf8(heard));
    }
    click(privacy.report());
    QApplication::processEvents();
    EXPECT_EQ(f.reports, 1);
    click(privacy.read());
    // Stops here if nothing was opened, as back() on an empty list is undefined.
    ASSERT_FALSE(browser.opened.empty());
    EXPECT_EQ(browser.opened.back(), QUrl(QStringLiteral("https://quillmere.app/disclaimer.html")));
    EXPECT_EQ(f.page->tab(), Tab::privacy) << "the page stays as it was";
}

// "Reset" acts at once, keeps the first-run flag and the login item, and hands the defaults on.
TEST(SettingsPage, ResetBringsBackTheDefaultsAtOnce) {
    Fixture f;
    AppSettings& s = f.model->settings();
    // Three settings away from their defaults. Only the retention is one that is handed to the
    // engines when it changes, which explains the count at the end.
    s.setMenuBarLayout(MenuBarLayout::separate);
    s.setRateUnit(RateUnit::bits);
    s.setRetentionDays(7);
    s.setHasOnboarded(true);
    LoginItem::set(true, f.env, "/usr/bin/quillmere");
    f.open();
    auto& privacy = f.tab<PrivacyTab>(Tab::privacy);
    click(privacy.reset());
    EXPECT_TRUE(f.confirmer->asked.empty()) << "no question";
    // The login item is named because it is on. With it off the line is shorter, as the next test
    // shows.
    EXPECT_EQ(privacy.resetRow()->detailLabel()->text(),
              QStringLiteral("Every setting is back to its default but Launch at login, which stays on."));
    const Preferences stored = f.stored();
    EXPECT_EQ(stored.menuBarLayout, MenuBarLayout::combined);
    EXPECT_EQ(stored.menuBarItems, MenuBarItemConfig::defaults());
    EXPECT_EQ(stored.rateUnit, RateUnit::bytes);
    EXPECT_EQ(stored.retentionDays, 30);
    EXPECT_TRUE(stored.hasOnboarded);
    EXPECT_TRUE(LoginItem::isEnabled(f.env));
    // Once for the retention the reset changed, once for the reset itself.
    EXPECT_EQ(f.applied, 2);
    EXPECT_EQ(f.page->tab(), Tab::privacy);
    // The general tab, opened after the reset, shows the default too: segment 0 is bytes.
    EXPECT_EQ(f.tab<GeneralTab>(Tab::general).rateUnit()->current(), 0);
}

// A reset changes nothing a reader is on: the line that says it was done takes the keyboard, and
// is heard, once the button is pressed; Tab goes on from there.
TEST(SettingsPage, AResetIsHeard) {
    Fixture f;
    f.open();
    // Keyboard focus goes only to widgets in the active window, so everything below waits for
    // that.
    f.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.page.get()));
    auto& privacy = f.tab<PrivacyTab>(Tab::privacy);
    QApplication::processEvents(); // the tab's groups show
    EXPECT_TRUE(privacy.resetRow()->detailLabel()->isHidden());
    privacy.reset()->setFocus(Qt::TabFocusReason);
    // Starts listening after the button has taken the focus, so the one focus event it may hear is
    // the one the reset causes.
    test::AccessEvents heard;
    QTest::keyClick(privacy.reset(), Qt::Key_Space);
    // Exactly one event: the focus goes straight to the line, with no stop in between that would
    // be read out as well.
    EXPECT_EQ(heard.focused(), std::vector<QString>{QStringLiteral("Every setting is back to its default.")});
    EXPECT_TRUE(privacy.resetRow()->detailLabel()->hasFocus());
    // Sent to whatever has the focus now. Reset is the next stop after the line, so a reader can
    // press it again at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(privacy.reset()->hasFocus());
}

// "Check now" against the site on loopback: each outcome's title, and "Download" only for a
// newer release on the site's own host over https.
TEST(SettingsPage, CheckNowShowsEachOutcome) {
    test::UrlCatcher browser(QStringLiteral("https"));
    // Outlives the fixtures made in the loop, whose update checks connect to it.
    Site site;
    const std::string base = site.server.base();
    const std::string elsewhere = "https://downloads.example.org/Quillmere-1.5.AppImage";
    // Same host and port as the site, so the scheme is the only thing that can rule it out.
    const std::string plain = "http://127.0.0.1:" + std::to_string(site.server.serverPort()) + "/Quillmere-1.5.AppImage";
    struct Case {
        const char* name;
        std::string siteBase;
        std::string body;
        QString title;
        bool download;
    };
    // 1.4.0 counts as equal to the running 1.4. On loopback nothing is expected to listen on port
    // 1, so that check fails to connect. The last two cases still announce the version but offer
    // no button.
    for (const auto& c : std::vector<Case>{
             {"newer", base, site.manifest("1.5", "downloads/Quillmere-1.5.AppImage"), "Version 1.5 is available", true},
             {"equal", base, site.manifest("1.4.0", "downloads/Quillmere-1.4.AppImage"), "Quillmere is up to date", false},
             {"unreachable", "https://127.0.0.1:1/", "", "Couldn't reach the update server", false},
             {"another host", base, site.manifest("1.5", elsewhere), "Version 1.5 is available", false},
             {"plain http", base, site.manifest("1.5", plain), "Version 1.5 is available", false},
         }) {
        // In place before the click, since the server reads it when the request comes.
        site.answer = {.body = c.body};
        Fixture f([&](AppModel::Options& o) { o.updates = site.options(c.siteBase); });
        f.open();
        auto& updates = f.tab<UpdatesTab>(Tab::updates);
        EXPECT_EQ(updates.updateRow()->row().title, "Updates") << c.name;
        EXPECT_EQ(updates.updateRow()->row().detail, "You are on version 1.4.") << c.name;
        EXPECT_FALSE(updates.download()->isVisibleTo(f.page.get())) << c.name;
        click(updates.checkNow());
        // No events have been handled since the click, so the title and the disabled button must
        // change within the click itself, not when the answer arrives.
        EXPECT_EQ(updates.updateRow()->row().title, "Checking…") << c.name;
        EXPECT_FALSE(updates.checkNow()->isEnabled()) << c.name;
        // Handles events until the check has ended, whether it succeeded or not; `checking` falls
        // back to false in both cases.
        ASSERT_TRUE(test::waitFor([&] { return !f.page->checkState().checking; })) << c.name;
        EXPECT_EQ(qs(updates.updateRow()->row().title), c.title) << c.name;
        EXPECT_TRUE(updates.checkNow()->isEnabled()) << c.name;
        EXPECT_EQ(updates.download()->isVisibleTo(f.page.get()), c.download) << c.name;
        if (c.download) {
            click(updates.download());
            ASSERT_FALSE(browser.opened.empty());
            // The manifest names a path relative to the site, and the page opens it joined to the
            // site's base.
            EXPECT_EQ(browser.opened.back(), QUrl(qs(base + "downloads/Quillmere-1.5.AppImage")));
        }
    }
}

// A failed check keeps the newer version found before, with its button; a later check that finds
// the running version says it is current.
TEST(SettingsPage, AFailedCheckKeepsAKnownVersion) {
    Site site;
    site.answer = {.body = site.manifest("1.5", "downloads/Quillmere-1.5.AppImage")};
    Fixture f([&](AppModel::Options& o) { o.updates = site.options(site.server.base()); });
    f.open();
    auto& updates = f.tab<UpdatesTab>(Tab::updates);
    // Clicks and waits for the end, and returns false if that takes too long. It holds the view
    // fetched above, so it may be used only until the tab changes.
    const auto check = [&] {
        click(updates.checkNow());
        return test::waitFor([&] { return !f.page->checkState().checking; });
    };
    ASSERT_TRUE(check());
    site.answer = {.status = "404 Not Found", .contentType = "text/html", .body = "<h1>Not Found</h1>"};
    ASSERT_TRUE(check());
    // The failure is recorded although the title doesn't mention it: a known newer version takes
    // precedence.
    EXPECT_TRUE(f.page->checkState().failed);
    EXPECT_EQ(updates.updateRow()->row().title, "Version 1.5 is available");
    EXPECT_TRUE(updates.download()->isVisibleTo(f.page.get()));

    // The state belongs to the page, not the tab.
    f.page->selectTab(Tab::general);
    EXPECT_EQ(f.tab<UpdatesTab>(Tab::updates).updateRow()->row().title, "Version 1.5 is available");

    // No newer than the running version, so the file it names is never offered.
    site.answer = {.body = site.manifest("1.4", "x")};
    // Fetched again after the change of tabs, which is also why `check` isn't used here.
    auto& again = f.tab<UpdatesTab>(Tab::updates);
    click(again.checkNow());
    ASSERT_TRUE(test::waitFor([&] { return !f.page->checkState().checking; }));
    EXPECT_EQ(again.updateRow()->row().title, "Quillmere is up to date");
    EXPECT_FALSE(again.download()->isVisibleTo(f.page.get()));
}

// Leaving the page does not stop a check; only the model keeps what it found.
TEST(SettingsPage, ACheckOutlivesThePage) {
    Site site;
    site.answer = {.body = site.manifest("1.5", "downloads/Quillmere-1.5.AppImage"), .drip = std::chrono::milliseconds(2)};
    Fixture f([&](AppModel::Options& o) { o.updates = site.options(site.server.base()); });
    f.open();
    click(f.tab<UpdatesTab>(Tab::updates).checkNow());
    // Follows the click with no events handled in between, so the check is still under way when
    // the page goes.
    f.page.reset();
    // Waits on the model, as the page's checkState() went with the page.
    ASSERT_TRUE(test::waitFor([&] { return f.model->updates().availableUpdate().has_value(); }));
    EXPECT_EQ(f.model->updates().availableUpdate()->version, "1.5");

    // A new page opens on "Updates" state cleared, showing the version the model keeps.
    f.open();
    EXPECT_EQ(f.page->tab(), Tab::general);
    EXPECT_EQ(f.tab<UpdatesTab>(Tab::updates).updateRow()->row().title, "Version 1.5 is available");
}

// Two 520 px columns only where both fit; otherwise every group takes its own row.
TEST(SettingsPage, GroupsStandSideBySideOnlyWhereTwoColumnsFit) {
    Fixture f;
    // Two columns need at least 2 × 520 = 1040 px. A width of 1000 is too small for that; 1200
    // leaves 160 px for margins and gaps.
    for (const auto& [width, columns] : std::vector<std::pair<int, int>>{{1000, 1}, {1200, 2}}) {
        SettingsPage& page = f.open({width, 800});
        QApplication::processEvents();
        const auto& groups = page.groups();
        ASSERT_EQ(groups.size(), 3u);
        // Groups in one row share their top edge; stacked ones can't.
        const bool sideBySide = groups[0]->geometry().top() == groups[1]->geometry().top();
        EXPECT_EQ(sideBySide, columns == 2) << width;
        for (SettingsGroup* g : groups) EXPECT_GE(g->width(), 520) << width;
    }
}
