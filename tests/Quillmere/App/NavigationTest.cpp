/*
 * Checks the table of pages and the model that tracks which one is shown. The Page tests cover the
 * lookups between pages, keys and sections; the Navigation tests change the model and count its
 * signals. Each Navigation is built on an AppSettings over a file in a temporary folder, so
 * nothing carries over between tests. Sidebar visibility is stored through those settings and read
 * back by new objects.
 */
#include <gtest/gtest.h>

#include <set>

#include <QSettings>

#include "App/Navigation.h"
#include "Settings/AppSettings.h"
#include "support/TempDir.h"

using namespace quillmere;

TEST(Page, KeysTitlesAndLookups) {
    ASSERT_EQ(allPages.size(), 22u);
    // A set drops duplicates, so 22 entries at the end prove that no two pages share a key.
    std::set<std::string_view> keys;
    for (Page page : allPages) {
        EXPECT_EQ(pageFromString(toString(page)), page) << toString(page);
        keys.insert(toString(page));
        EXPECT_FALSE(title(page).empty());
        EXPECT_FALSE(symbol(page).empty());
        EXPECT_FALSE(tileColor(page).empty());
    }
    EXPECT_EQ(keys.size(), 22u);

    EXPECT_EQ(pageFromString("audio"), Page::audio);
    EXPECT_EQ(title(Page::audio), "Sound");
    EXPECT_EQ(title(Page::ai), "Local AI");
    EXPECT_EQ(title(Page::health), "Computer Health");
    EXPECT_EQ(symbol(Page::memory), "memorychip");
    EXPECT_EQ(symbol(Page::ports), "point.3.connected.trianglepath.dotted");
    EXPECT_EQ(tileColor(Page::sessions), "pink");
    // Lookups take the key exactly: a capital, a trailing space or empty text finds no page.
    for (auto key : {"Settings", "settings ", ""}) EXPECT_FALSE(pageFromString(key)) << '"' << key << '"';
}

TEST(Page, SectionsAndShortcutOrder) {
    const auto& sections = pageSections();
    ASSERT_EQ(sections.size(), 6u);
    EXPECT_EQ(sections[0].id, "top");
    EXPECT_FALSE(sections[0].title);
    EXPECT_EQ(sections[3].title, "Developer");
    EXPECT_EQ(sections[5].pages, (std::vector<Page>{Page::storage, Page::organizer, Page::audio, Page::devices}));

    // The shortcut order is the order of allPages itself, so moving a page there moves its
    // shortcut too.
    const auto shortcuts = shortcutPages();
    EXPECT_EQ(shortcuts, std::vector<Page>(allPages.begin(), allPages.end()));
    EXPECT_EQ(shortcuts[8], Page::thermal);
    EXPECT_EQ(shortcuts.back(), Page::settings);
}

TEST(Navigation, BackAndForwardWalk) {
    test::TempDir dir;
    AppSettings settings(QString::fromStdString(dir / "Quillmere.conf"));
    Navigation nav(settings);
    int pageSignals = 0;
    QObject::connect(&nav, &Navigation::selectedPageChanged, [&] { ++pageSignals; });
    using P = Page;
    using Stack = std::vector<Page>;

    // Nothing to go back or forward to: nothing changes.
    nav.goBack();
    nav.goForward();
    EXPECT_EQ(nav.selectedPage(), P::overview);
    EXPECT_EQ(pageSignals, 0);

    nav.setSelectedPage(P::overview); // already shown
    EXPECT_TRUE(nav.backStack().empty());
    EXPECT_EQ(pageSignals, 0);

    nav.setSelectedPage(P::cpu);
    nav.setSelectedPage(P::memory);
    EXPECT_EQ(nav.backStack(), (Stack{P::overview, P::cpu}));
    EXPECT_TRUE(nav.forwardStack().empty());

    // Going back moves the page left onto the end of the forward stack, and goForward takes from
    // that end. After two steps back it holds memory, cpu, so cpu comes first.
    nav.goBack();
    EXPECT_EQ(nav.selectedPage(), P::cpu);
    EXPECT_EQ(nav.backStack(), (Stack{P::overview}));
    EXPECT_EQ(nav.forwardStack(), (Stack{P::memory}));

    nav.goBack();
    EXPECT_EQ(nav.selectedPage(), P::overview);
    EXPECT_TRUE(nav.backStack().empty());
    EXPECT_EQ(nav.forwardStack(), (Stack{P::memory, P::cpu}));

    nav.goForward();
    EXPECT_EQ(nav.selectedPage(), P::cpu);
    EXPECT_EQ(nav.backStack(), (Stack{P::overview}));
    EXPECT_EQ(nav.forwardStack(), (Stack{P::memory}));
    // Two choices, two steps back and one forward; the calls that changed nothing sent no signal.
    EXPECT_EQ(pageSignals, 5);

    // A page chosen after going back ends the forward history.
    nav.setSelectedPage(P::disk);
    EXPECT_EQ(nav.backStack(), (Stack{P::overview, P::cpu}));
    EXPECT_TRUE(nav.forwardStack().empty());
}

TEST(Navigation, SidebarVisibilityIsKeptStrictly) {
    test::TempDir dir;
    struct Case { std::string stored; bool expected; };
    // Numbers the files, so each case reads its own and not values left from the one before.
    int n = 0;
    // Of these entries only the exact word false hides the sidebar; a missing entry or an unknown
    // word such as no counts as visible.
    for (const auto& c : std::vector<Case>{{"", true}, {"sidebarVisible=false", false}, {"sidebarVisible=no", true},
                                           {"sidebarVisible=true", true}}) {
        AppSettings settings(QString::fromStdString(dir.write(std::to_string(n++) + ".conf", "[General]\n" + c.stored)));
        EXPECT_EQ(Navigation(settings).sidebarVisible(), c.expected) << c.stored;
    }

    const QString file = QString::fromStdString(dir / "written.conf");
    AppSettings settings(file);
    Navigation nav(settings);
    int changes = 0;
    QObject::connect(&nav, &Navigation::sidebarVisibleChanged, [&] { ++changes; });
    nav.setSidebarVisible(true); // unchanged, still written
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(QSettings(file, QSettings::NativeFormat).value("sidebarVisible").toString(), "true");
    nav.setSidebarVisible(false);
    EXPECT_EQ(changes, 1);
    // A new Navigation on the same settings starts from the stored value, here hidden.
    EXPECT_FALSE(Navigation(settings).sidebarVisible());
}

TEST(Navigation, PlainValuesSignalOnlyChanges) {
    test::TempDir dir;
    AppSettings settings(QString::fromStdString(dir / "Quillmere.conf"));
    Navigation nav(settings);
    int appSignals = 0, searches = 0;
    QObject::connect(&nav, &Navigation::selectedAppKeyChanged, [&] { ++appSignals; });
    QObject::connect(&nav, &Navigation::sidebarSearchRequested, [&] { ++searches; });
    nav.setSelectedAppKey(std::nullopt);
    nav.setSelectedAppKey(std::string("exe:vim"));
    nav.setSelectedAppKey(std::string("exe:vim"));
    // No key was selected at first, so nullopt changes nothing; the first exe:vim signals and the
    // repeat does not.
    EXPECT_EQ(appSignals, 1);
    nav.requestSidebarSearch();
    EXPECT_EQ(searches, 1);
}
