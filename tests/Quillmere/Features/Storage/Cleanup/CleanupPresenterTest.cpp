/*
 * Checks how the state of the storage scans becomes what the Cleanup page shows. Most section
 * tests fill the inputs of a fixture, let sections() turn them into an ordered list, and read that
 * list through present() for the page's totals and groups or through row() for one row. The row
 * tests mostly skip the scans and start from a section built by hand. Selections are plain sets of
 * paths handed in from outside, so the same sections can be read again under another selection or
 * row state. Tools and cache folders are files made under a temporary directory, since a row's
 * presence can depend on what exists on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "Features/Storage/Cleanup/CleanupPresenter.h"
#include "Utilities/Formatters.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::CleanupPresenter;
using State = Section::State;
using Access = StorageScanner::Access;

namespace {

// The Linux catalog over a temporary home, with scans, items and the analysis set per test.
struct Fixture {
    // The order of these members matters: they are initialised from top to bottom, the home is
    // made inside the directory, and the catalog is built from the home.
    test::TempDir dir;
    std::string home = dir.mkdir("home");
    std::vector<CleanupCategory> catalog = CleanupCatalog::make(Env::make(home));
    std::map<std::string, std::vector<Removable>> items;
    Inputs inputs;

    // The callback captures `this` and looks in `items` each time it is called, so items added
    // after construction are found by the next build(). For the same reason a Fixture must stay
    // where it was made: in a copy, the callback would still read the first one's items.
    Fixture() {
        inputs.catalog = catalog;
        inputs.items = [this](const CleanupCategory& c) {
            const auto it = items.find(c.id);
            return it == items.end() ? std::vector<Removable>{} : it->second;
        };
    }
    // A finished scan of `id` holding `n` items of `bytes` each.
    void scanned(const std::string& id, size_t n = 0, uint64_t bytes = 100, Access access = Access::ok) {
        // An entry here marks the category as scanned even when `n` is 0, which differs from
        // having no entry at all. A second call for the same id replaces its access and its items.
        // Paths contain the id, so items of two categories never share one.
        inputs.scanned[id] = access;
        auto& list = items[id];
        list.clear();
        for (size_t i = 0; i < n; ++i)
            list.push_back({.path = home + "/" + id + "/item" + std::to_string(i), .name = "item" + std::to_string(i), .bytes = bytes});
    }
    // Hands out a reference into the inputs, so a test can change a category's command and see the
    // effect in its next build(). An unknown id throws, which fails the test at once.
    CleanupCategory& category(const std::string& id) {
        for (auto& c : inputs.catalog)
            if (c.id == id) return c;
        throw std::runtime_error("no category " + id);
    }
    // Works everything out anew from the current inputs and disk, so a result taken before a
    // change does not follow it.
    std::vector<Section> build() const { return sections(inputs); }
};

// Keeps the order of the sections, so comparing with a list checks which rows there are and their
// order together.
std::vector<std::string> ids(const std::vector<Section>& sections) {
    std::vector<std::string> out;
    for (const auto& s : sections) out.push_back(s.id);
    return out;
}

// The reference points into the vector passed in. With a temporary, as in find(f.build(),
// "trash"), it is good only until the end of that full expression; keep the vector or copy the
// Section to use it longer.
const Section& find(const std::vector<Section>& sections, const std::string& id) {
    for (const auto& s : sections)
        if (s.id == id) return s;
    throw std::runtime_error("no section " + id);
}

// Paths are shortened against the fixed home passed here, not against a Fixture's temporary one.
// Tests that expect "~/" therefore use paths under this fixed home.
Row rowOf(const Section& section, const std::set<std::string>& selection = {}, RowState state = {}) {
    // The state holds only a pointer. The set, even the default empty one, lives until the
    // caller's full expression ends, so it outlasts the call to row().
    state.selection = &selection;
    return row(section, state, "/home/robin");
}

// Items come largest first: with n = 3 they hold 3000, 2000 and 1000 bytes. Safety and the Trash
// flag are the two things tests vary to change what the row offers.
Section readySection(size_t n, Safety safety = Safety::safe, bool trash = false) {
    Section s{.id = "caches", .name = "App Caches", .symbol = "clock.arrow.circlepath", .safety = safety,
              .explanation = "Temporary data.", .state = State::ready, .isTrash = trash};
    for (size_t i = 0; i < n; ++i)
        s.items.push_back({.path = "/home/robin/.cache/c" + std::to_string(i), .name = "c" + std::to_string(i),
                           .bytes = 1000 * (n - i)});
    return s;
}

} // namespace

// Nothing is scanned or analysed here, so the states come from the catalog alone. Rows that are
// measured unasked start as loading; the Trash, docker and the build folders wait for a button.
TEST(CleanupSections, FreshStartWaitsRowByRowAndLeavesOutWhatLinuxLacks) {
    Fixture f;
    const auto s = f.build();
    // mailcache, derived, devicesupport, simcaches, simulators, archives, iosbackups and iosupdates
    // have nowhere to look on Linux, so they have no row in any state.
    EXPECT_EQ(ids(s), (std::vector<std::string>{"trash", "caches", "logs", "pkgcaches", "docker", "models", "artifacts"}));
    const std::map<std::string, State> states{{"trash", State::notScanned}, {"caches", State::loading},
                                              {"logs", State::loading},     {"pkgcaches", State::loading},
                                              {"docker", State::notScanned}, {"models", State::loading},
                                              {"artifacts", State::notScanned}};
    // at() throws for an id missing from the map, so a section nobody expected can't slip through.
    for (const auto& section : s) EXPECT_EQ(section.state, states.at(section.id)) << section.id;

    const View view = present(s, {});
    EXPECT_EQ(view.safeTotal, "Zero KB");
    EXPECT_FALSE(view.selectSafeEnabled);
    EXPECT_EQ(view.groups, (std::vector<Group>{{"System Junk", {"trash", "caches", "logs"}},
                                               {"Developer", {"pkgcaches", "docker", "models", "artifacts"}}}));

    EXPECT_EQ(rowOf(find(s, "caches")).summary, "Measuring…");
    EXPECT_TRUE(rowOf(find(s, "caches")).spinner);
    const Row trash = rowOf(find(s, "trash"));
    EXPECT_EQ(trash.summary, "Not scanned yet.");
    EXPECT_EQ(trash.button, "Scan");
    EXPECT_EQ(trash.buttonName, "Scan Trash"); // heard apart from the other rows' Scan
    EXPECT_EQ(rowOf(find(s, "docker")).buttonName, "Scan Docker & Containers");
    EXPECT_EQ(trash.buttonAction, ButtonAction::scan);
    const Row artifacts = rowOf(find(s, "artifacts"));
    EXPECT_EQ(artifacts.summary, "Run Analyze Storage to find these.");
    EXPECT_EQ(artifacts.button, "Analyze Storage");
    EXPECT_TRUE(artifacts.buttonEnabled);
    // The same button is shown but can't be pressed while a scan is running.
    EXPECT_FALSE(rowOf(find(s, "artifacts"), {}, {.scanning = true}).buttonEnabled);
}

// Starts with every category scanned and empty, then adds one folder or tool at a time to show
// which condition brings a row back.
TEST(CleanupSections, ReadyEmptyRowsShowOnlyWhileTheirToolHasSomethingToDo) {
    Fixture f;
    // A tool the test controls stands in for docker.
    const std::string tool = f.dir.write("bin/docker", "#!/bin/sh\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    for (const char* id : {"trash", "caches", "logs", "pkgcaches", "docker", "models"}) f.scanned(id);
    f.inputs.analyzed = true;
    // Pointing at a path that doesn't exist keeps a docker installed on the machine running the
    // tests from changing the result.
    f.category("docker").command->executables = {f.home + "/no-such-docker"};

    // Nothing holds anything: no command, no first source or no tool leaves every row out but the
    // build folders row, which never goes.
    EXPECT_EQ(ids(f.build()), (std::vector<std::string>{"artifacts"}));
    // A group whose rows are all left out goes too, so no empty "System Junk" heading remains.
    EXPECT_EQ(present(f.build(), {}).groups, (std::vector<Group>{{"Developer", {"artifacts"}}}));

    // The package caches row follows its first source (the npm cache) alone, and only while its
    // tool (brew) is installed: "Run brew cleanup" on a machine without Homebrew can't be followed.
    f.category("pkgcaches").command->executables = {f.home + "/no-such-brew"};
    // The yarn cache is not the first source, so making it changes nothing.
    std::filesystem::create_directories(f.home + "/.cache/yarn");
    EXPECT_EQ(ids(f.build()), (std::vector<std::string>{"artifacts"}));
    std::filesystem::create_directories(f.home + "/.npm");
    EXPECT_EQ(ids(f.build()), (std::vector<std::string>{"artifacts"}));
    // The npm folder already exists, so the tool was the last condition missing.
    f.category("pkgcaches").command->executables = {tool};
    EXPECT_EQ(ids(f.build()), (std::vector<std::string>{"pkgcaches", "artifacts"}));

    // A tool's own category needs its location and its tool.
    std::filesystem::create_directories(f.home + "/.local/share/docker");
    // The location exists now, but the tool still points at the missing path from above.
    EXPECT_EQ(ids(f.build()), (std::vector<std::string>{"pkgcaches", "artifacts"}));
    f.category("docker").command->executables = {tool};
    const auto s = f.build();
    EXPECT_EQ(ids(s), (std::vector<std::string>{"pkgcaches", "docker", "artifacts"}));
    const Row docker = rowOf(find(s, "docker"));
    // The row is there for its tool alone, so it shows a muted zero and has no items to open.
    EXPECT_EQ(docker.size, "Zero KB");
    EXPECT_TRUE(docker.sizeMuted);
    EXPECT_EQ(docker.tool, (Tool{.title = "Run docker system prune", .running = false, .enabled = true}));
    EXPECT_FALSE(docker.chevron);
    EXPECT_FALSE(docker.expandable);
    // With no items there is no count in front, just the explanation.
    EXPECT_EQ(docker.summary, find(s, "docker").explanation);
}

// Covers rows that show although they hold no items, because they are loading, refused or not
// scanned yet.
TEST(CleanupSections, WaitingAndRefusedRowsAlwaysShowButNeverWithoutASource) {
    Fixture f;
    f.scanned("trash", 0, 0, Access::denied);
    f.scanned("logs", 0, 0, Access::denied);
    // Being busy doesn't give mailcache or simulators a row: neither has a source on Linux, and
    // that is decided first.
    f.inputs.busy = {"caches", "mailcache", "simulators"};
    // The category is both scanned and busy, and busy wins, so an earlier result isn't presented
    // as ready during a rescan.
    f.scanned("caches"); // being rescanned: still loading
    const auto s = f.build();
    EXPECT_EQ(find(s, "trash").state, State::denied);
    EXPECT_EQ(find(s, "logs").state, State::denied);
    EXPECT_EQ(find(s, "caches").state, State::loading);
    EXPECT_EQ(ids(s), (std::vector<std::string>{"trash", "caches", "logs", "pkgcaches", "docker", "models", "artifacts"}));

    // Nothing to grant on Linux: no summary and no settings button; the Trash can still be emptied.
    const Row logs = rowOf(find(s, "logs"));
    EXPECT_EQ(logs.summary, std::nullopt);
    EXPECT_FALSE(logs.button || logs.size || logs.chevron || logs.emptyTrash || logs.expandable);
    const Row trash = rowOf(find(s, "trash"));
    EXPECT_TRUE(trash.emptyTrash);
    EXPECT_FALSE(trash.tick);
    EXPECT_FALSE(trash.size);
}

// Each category gets a different size, so a wrong total tells which row was counted by mistake.
TEST(CleanupSections, SafeTotalAndSelectionCountOnlyWhatTheirRowsAllow) {
    Fixture f;
    f.scanned("caches", 2, 100);  // safe
    f.scanned("models", 1, 50);   // caution: tickable, never "safe"
    f.scanned("trash", 1, 30);    // never counted
    f.scanned("docker", 1, 70);   // unsafe: never counted
    f.inputs.analyzed = true;
    // Build folders come from the analysis through their own input, not through the items
    // callback.
    f.inputs.artifacts = {{.path = f.home + "/p/node_modules", .name = "node_modules", .bytes = 400, .safe = true}};
    const auto s = f.build();

    // Two caches of 100 and the build folder of 400 make 600. The model's 50, the Trash's 30 and
    // docker's 70 stay out.
    EXPECT_EQ(safeTotal(s), 600u);
    EXPECT_TRUE(present(s, {}).selectSafeEnabled);
    EXPECT_EQ(present(s, {}).safeTotal, "600 bytes");
    const std::set<std::string> safe{f.home + "/caches/item0", f.home + "/caches/item1", f.home + "/p/node_modules"};
    EXPECT_EQ(safeSelection(s), safe);

    const std::string model = f.home + "/models/item0";
    // Four paths are ticked but one counts: the Trash and docker rows don't allow selection, and
    // the last path belongs to no item. A stale or disallowed path in the set is thus ignored in
    // the count and the bytes.
    const std::set<std::string> ticked{model, f.home + "/trash/item0", f.home + "/docker/item0", f.home + "/gone"};
    const auto chosen = selectedItems(s, ticked);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].path, model);
    EXPECT_EQ(present(s, ticked).selectedCount, 1);
    EXPECT_EQ(present(s, ticked).selectedBytes, 50u);
    EXPECT_EQ(present(s, {}).selectedCount, 0);

    // "Select Safe Items" after ticking a caution item replaces the selection.
    auto selection = toggle(model, {});
    selection = safeSelection(s);
    EXPECT_FALSE(selection.contains(model));
    EXPECT_EQ(present(s, selection).selectedBytes, 600u);
}

// Both sections hold the same path, with 1000 bytes in the first and 7 in the second. Items are
// keyed by path, so a shared one is counted once, with the later row's size.
TEST(CleanupSections, ALaterRowsItemReplacesAnEarlierOneOfTheSamePath) {
    const Section a = readySection(1);
    Section b = readySection(1, Safety::caution);
    b.id = "models";
    b.items[0].bytes = 7;
    const auto all = allItems({a, b});
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.begin()->second.bytes, 7u);
}

// Covers none, singular and plural, since zero items drop the count and one item drops the "s".
TEST(CleanupRow, SummaryNamesTheItemCount) {
    for (const auto& [n, expected] : std::vector<std::pair<size_t, std::string>>{
             {0, "Temporary data."}, {1, "1 item. Temporary data."}, {3, "3 items. Temporary data."}})
        EXPECT_EQ(summary(readySection(n)), expected) << n;
}

// A volume whose Trash the scan couldn't reach is named on the Trash row, as the other Trash texts
// name it, after the count and the explanation; the row shows for it even with nothing else in the Trash.
TEST(CleanupRow, TheTrashRowNamesAVolumeItCouldNotReach) {
    struct Case {
        size_t items;
        std::vector<UnreachedVolume> unreached;
        std::string summary;
    };
    const std::string explanation = "Items you already deleted. Emptying the Trash frees their space for good and can't be undone.";
    // The last case lists the unreadable volume first, yet the text names the one that didn't
    // answer first: sentences are ordered by kind of failure, not by input. Volumes that didn't
    // answer share one sentence, as the second case shows.
    for (const auto& c : std::vector<Case>{
             {0, {{.volume = "/home/robin/Music"}},
              explanation + " The volume at ~/Music didn't answer, so its Trash couldn't be reached."},
             {2, {{.volume = "/home/robin/Music"}, {.volume = "/media/robin/STICK"}},
              "2 items. " + explanation +
                  " The volumes at ~/Music and /media/robin/STICK didn't answer, so their Trashes couldn't be reached."},
             {1, {{.volume = "/home/robin/net", .error = "Too many open files"}},
              "1 item. " + explanation + " The Trash on ~/net couldn't be read: Too many open files."},
             {1, {{.volume = "/home/robin/net", .error = "Too many open files"}, {.volume = "/home/robin/Music"}},
              "1 item. " + explanation +
                  " The volume at ~/Music didn't answer, so its Trash couldn't be reached. The Trash on ~/net couldn't "
                  "be read: Too many open files."},
         }) {
        Fixture f;
        f.scanned("trash", c.items);
        f.inputs.unreached["trash"] = c.unreached;
        const auto sections = f.build();
        const auto rows = ids(sections);
        // Stops with the case's text if the row is missing; otherwise find() would throw without
        // saying which case it was.
        ASSERT_NE(std::find(rows.begin(), rows.end(), "trash"), rows.end()) << c.summary;
        EXPECT_EQ(rowOf(find(sections, "trash")).summary, c.summary);
        EXPECT_TRUE(rowOf(find(sections, "trash")).summaryWhole) << "the sentence that says so is never cut off";
    }
    Fixture plain;
    plain.scanned("trash", 2);
    EXPECT_FALSE(rowOf(find(plain.build(), "trash")).summaryWhole) << "two lines at most";
    // Reached, an empty Trash has no row.
    Fixture f;
    f.scanned("trash", 0);
    const auto rows = ids(f.build());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), "trash"), rows.end());

    // Any other category names what lies on a volume it couldn't reach, beside what it listed.
    Fixture other;
    other.scanned("caches", 1);
    // This lies under the home that rowOf() passes, so it is shortened to "~/.cache". The wording
    // differs from the Trash row's: "what lies there" instead of "its Trash".
    other.inputs.unreached["caches"] = {{.volume = "/home/robin/.cache"}};
    const auto caches = other.build();
    EXPECT_EQ(rowOf(find(caches, "caches")).summary,
              "1 item. " + other.category("caches").explanation +
                  " The volume at ~/.cache didn't answer, so what lies there couldn't be reached.");
}

// The extra path belongs to no item of the row, so it must neither turn an empty box into a partly
// ticked one nor stop a full one from counting as full.
TEST(CleanupRow, TickBoxFollowsTheRowsSelectedItems) {
    const Section s = readySection(3);
    const std::string other = "/elsewhere";
    struct Case {
        std::set<std::string> selection;
        std::string symbol;
        bool accent;
    };
    for (const auto& c : std::vector<Case>{{{other}, "circle", false},
                                           {{s.items[0].path, other}, "minus.circle.fill", true},
                                           {{s.items[0].path, s.items[1].path, s.items[2].path}, "checkmark.circle.fill", true}}) {
        const Row r = rowOf(s, c.selection);
        ASSERT_TRUE(r.tick);
        EXPECT_EQ(r.tick->symbol, c.symbol);
        EXPECT_EQ(r.tick->accent, c.accent);
        EXPECT_TRUE(r.tick->enabled);
        EXPECT_EQ(r.tick->accessibleLabel, "Select all in App Caches");
    }
    // An empty row of a selectable category keeps its tick box but disables it. Having zero of
    // zero items ticked must read as none, not as all.
    EXPECT_FALSE(rowOf(readySection(0)).tick->enabled);
    EXPECT_EQ(rowOf(readySection(0)).tick->symbol, "circle");

    // With some or none ticked it selects them all; with all ticked it drops exactly this row's.
    const std::set<std::string> some{s.items[0].path, other};
    const auto all = toggleAll(s, some);
    EXPECT_EQ(all, (std::set<std::string>{s.items[0].path, s.items[1].path, s.items[2].path, other}));
    EXPECT_EQ(toggleAll(s, all), (std::set<std::string>{other}));
    // The set holds four paths, the row's three and the other one; toggling one that is present
    // removes it and leaves three.
    EXPECT_EQ(toggle(other, all).size(), 3u);
    EXPECT_EQ(toggle("/new", {}), (std::set<std::string>{"/new"}));
}

// The limit is tested on both sides: 25 items fit without a button, while the 26th brings one that
// counts all items, not just the hidden one.
TEST(CleanupRow, ExpandedRowShowsTwentyFiveItemsThenAll) {
    struct Case {
        size_t items;
        bool showAll;
        size_t shown;
        std::optional<std::string> more;
    };
    for (const auto& c : std::vector<Case>{{25, false, 25, std::nullopt},
                                           {26, false, 25, "Show all 26 items"},
                                           {26, true, 26, "Show fewer"}}) {
        const Row r = rowOf(readySection(c.items), {}, {.expanded = true, .showAll = c.showAll});
        EXPECT_TRUE(r.showsItems);
        EXPECT_EQ(r.items.size(), c.shown) << c.items;
        EXPECT_EQ(r.more, c.more) << c.items;
        EXPECT_EQ(r.chevron, true);
    }
    const Row collapsed = rowOf(readySection(3));
    EXPECT_FALSE(collapsed.showsItems);
    EXPECT_TRUE(collapsed.items.empty());
    EXPECT_EQ(collapsed.chevron, false);
    // A closed row builds no items but can still be opened, so an empty list here doesn't mean an
    // empty category.
    EXPECT_TRUE(collapsed.expandable);

    // A row that stopped being ready keeps its flag but hides its list.
    Section loading = readySection(3);
    loading.state = State::loading;
    const Row waiting = rowOf(loading, {}, {.expanded = true});
    EXPECT_FALSE(waiting.showsItems);
    EXPECT_FALSE(waiting.expandable);
}

TEST(CleanupRow, ItemsAreFolderRowsUnderTheirParentWithTicksOnlyWhereSelectable) {
    const Section safe = readySection(2);
    const Row r = rowOf(safe, {safe.items[1].path}, {.expanded = true});
    EXPECT_EQ(r.indent, 62);
    // The largest item sets the scale: the two items hold 2000 and 1000 bytes.
    EXPECT_EQ(r.maxBytes, 2000u);
    ASSERT_EQ(r.items.size(), 2u);
    EXPECT_EQ(r.items[0].row.subtitle, "~/.cache");
    EXPECT_TRUE(r.items[0].row.isDirectory);
    EXPECT_FALSE(r.items[0].row.kind);
    EXPECT_EQ(r.items[0].selected, false);
    EXPECT_EQ(r.items[1].selected, true);
    EXPECT_TRUE(r.items[0].toggles && r.items[0].removes && !r.items[0].opens);

    // Two separate reasons take the ticks away: an unsafe category, or being the Trash, even at a
    // level that is tickable elsewhere. The indent then drops from 62 to 40.
    for (const Section& s : {readySection(2, Safety::unsafe), readySection(2, Safety::caution, true)}) {
        const Row plain = rowOf(s, {s.items[0].path}, {.expanded = true});
        EXPECT_FALSE(plain.tick);
        EXPECT_EQ(plain.indent, 40);
        // The path is in the selection, yet the item has no tick state at all, which is not the
        // same as being unticked.
        EXPECT_EQ(plain.items[0].selected, std::nullopt);
        EXPECT_FALSE(plain.items[0].toggles);
        EXPECT_TRUE(plain.items[0].removes); // each item can still be removed alone
    }
    EXPECT_TRUE(rowOf(readySection(2, Safety::caution, true)).emptyTrash);
    // An empty row reports 1 instead of 0, so a share of the largest can be worked out without
    // dividing by zero.
    EXPECT_EQ(rowOf(readySection(0)).maxBytes, 1u);
}

TEST(CleanupRow, ARunningToolDisablesEveryToolButton) {
    Fixture f;
    const std::string brew = f.dir.write("bin/brew", "#!/bin/sh\n");
    std::filesystem::permissions(brew, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(f.home + "/.npm");
    // One item keeps the row in place whether or not the tool is there, unlike the empty rows
    // above.
    f.scanned("pkgcaches", 1);
    f.category("pkgcaches").command->executables = {f.home + "/no-such-brew"};
    EXPECT_FALSE(rowOf(find(f.build(), "pkgcaches")).tool) << "its items stay; the tool that isn't there is not offered";
    f.category("pkgcaches").command->executables = {brew};
    const Section s = find(f.build(), "pkgcaches");
    const Row idle = rowOf(s);
    EXPECT_EQ(idle.tool, (Tool{.title = "Run brew cleanup", .running = false, .enabled = true}));
    EXPECT_EQ(idle.size, "100 bytes");
    EXPECT_FALSE(idle.sizeMuted);
    // The state names the category whose command runs. Only that row shows its tool as running,
    // but the button is disabled for any running command, as the next check with docker shows.
    EXPECT_EQ(rowOf(s, {}, {.commandRunning = "pkgcaches"}).tool, (Tool{.title = "Run brew cleanup", .running = true, .enabled = false}));
    EXPECT_EQ(rowOf(s, {}, {.commandRunning = "docker"}).tool, (Tool{.title = "Run brew cleanup", .running = false, .enabled = false}));
}
