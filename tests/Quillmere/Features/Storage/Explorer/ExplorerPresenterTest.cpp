/*
 * Checks the wording and choices behind the explorer by calling presenter functions with
 * hand-built values and comparing what they return; no widget takes part. Small helpers build
 * entries under one made-up home folder, and each test passes a listing or a path through the
 * functions that name roots, build the breadcrumb, make rows, total sizes or word messages. Number
 * formatting and the removal rules go in as callables, so a test decides both. Apart from the
 * constant home path the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "Features/Storage/Explorer/ExplorerPresenter.h"
#include "Storage/StorageCleaner.h"

using namespace quillmere;
using namespace quillmere::ExplorerPresenter;

namespace {

const std::string kHomePath = "/home/robin";

// Groups digits in threes from the right. Working leftwards keeps the positions still to come
// valid: for 1234 the loop starts at 4 - 3 = 1, gives "1,234", and stops at -2. Three digits or
// fewer start at 0 or below and stay as they are.
std::string commas(int64_t n) {
    std::string digits = std::to_string(n);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
    return digits;
}

// Package and remainder flags keep their defaults here; a test that needs one sets it on the
// result.
FolderEntry folder(const std::string& name, uint64_t bytes, int64_t files, StorageKind kind = StorageKind::documents) {
    return {.path = kHomePath + "/" + name, .name = name, .bytes = bytes, .fileCount = files, .isDirectory = true, .kind = kind};
}
// The count of 1 matters: a file row without a subtitle then shows that the subtitle depends on
// being a folder, not on having a count.
FolderEntry file(const std::string& name, uint64_t bytes, StorageKind kind) {
    return {.path = kHomePath + "/" + name, .name = name, .bytes = bytes, .fileCount = 1, .kind = kind};
}

} // namespace

TEST(ExplorerPresenter, RootNames) {
    struct Case {
        std::string root;
        std::optional<std::string> volume;
        std::string name;
        std::string_view symbol;
    };
    // The home folder is called "Home" even when a volume name is given, and only "/" uses that
    // name, with "Startup Disk" when there is none. Other roots take their last path part, so the
    // trailing slash of "/media/robin/Backup/" must not produce an empty name.
    for (const auto& c : std::vector<Case>{{kHomePath, "Data", "Home", "folder"},
                                           {"/", "Data", "Data", "internaldrive"},
                                           {"/", std::nullopt, "Startup Disk", "internaldrive"},
                                           {kHomePath + "/.local/share", std::nullopt, "App Data", "folder"},
                                           {kHomePath + "/.local/state", std::nullopt, "state", "folder"},
                                           {"/media/robin/Backup/", std::nullopt, "Backup", "folder"}}) {
        EXPECT_EQ(rootName(c.root, kHomePath, kHomePath + "/.local/share", c.volume), c.name) << c.root;
        EXPECT_EQ(rootSymbol(c.root), c.symbol) << c.root;
    }
}

TEST(ExplorerPresenter, CrumbsAndTheWayUp) {
    using C = std::vector<Crumb>;
    // The third field marks the folder on show. It is set on the last crumb here, which is also
    // the root, and left unset on the crumbs before the last one below.
    EXPECT_EQ(crumbs(kHomePath, kHomePath, "Home"), (C{{"Home", kHomePath, true}}));
    EXPECT_EQ(parent(kHomePath, kHomePath), std::nullopt);
    EXPECT_EQ(crumbs(kHomePath, kHomePath + "/Documents/Work", "Home"),
              (C{{"Home", kHomePath}, {"Documents", kHomePath + "/Documents"}, {"Work", kHomePath + "/Documents/Work", true}}));
    EXPECT_EQ(parent(kHomePath + "/Documents", kHomePath), kHomePath);
    // With "/" as the root the next path must be "/usr", not "//usr", so joining a part to the
    // root needs its own care.
    EXPECT_EQ(crumbs("/", "/usr/local", "Data"), (C{{"Data", "/"}, {"usr", "/usr"}, {"local", "/usr/local", true}}));
    EXPECT_EQ(parent("/usr", "/"), "/");
    // Doubled and trailing slashes make no crumbs.
    EXPECT_EQ(crumbs("/", "/usr//local/", "Data"), (C{{"Data", "/"}, {"usr", "/usr"}, {"local", "/usr/local", true}}));
    // A sibling that merely starts with the root's name is outside it.
    EXPECT_EQ(crumbs(kHomePath, kHomePath + "2/x", "Home"), (C{{"Home", kHomePath}}));
    // A new root whose folder has not opened yet: the root is a link until it is the folder on
    // show, and then it is not, though its name and path are the same.
    EXPECT_NE(crumbs("/data", kHomePath + "/Documents", "data"), crumbs("/data", "/data", "data"));

    // Outside the root the breadcrumb stays at the root, and up climbs on to "/".
    EXPECT_EQ(crumbs(kHomePath, "/opt/tool/lib", "Home"), (C{{"Home", kHomePath}}));
    std::vector<std::string> climbed;
    // The loop ends only because the parent of "/" is nullopt. The home root is never met on this
    // climb, so it cannot stop it.
    for (auto at = parent("/opt/tool/lib", kHomePath); at; at = parent(*at, kHomePath)) climbed.push_back(*at);
    EXPECT_EQ(climbed, (std::vector<std::string>{"/opt/tool", "/opt", "/"}));
    EXPECT_EQ(parent("/", kHomePath), std::nullopt); // nothing above "/", whatever the root
}

TEST(ExplorerPresenter, QuickRootsOnLinux) {
    const auto roots = quickRoots(kHomePath, kHomePath + "/.local/share", std::nullopt);
    // The indexing below relies on this size and on the order, so a failure must end the test
    // here.
    ASSERT_EQ(roots.size(), 4u);
    EXPECT_EQ(roots[0], (QuickRoot{"Home Folder", "house", kHomePath, false}));
    EXPECT_EQ(roots[1], (QuickRoot{"Startup Disk", "internaldrive", "/", false}));
    EXPECT_EQ(roots[2], (QuickRoot{"App Data", "books.vertical", kHomePath + "/.local/share", false}));
    EXPECT_EQ(roots[3], (QuickRoot{"Choose Folder…", "folder.badge.plus", "", true}));
    // A known volume name replaces "Startup Disk" as the title of the second entry.
    EXPECT_EQ(quickRoots(kHomePath, "/data", std::string("Data"))[1].title, "Data");
}

TEST(ExplorerPresenter, RowsAndTheirSubtitles) {
    // A package is a directory with a file count of its own, 12 here, so its missing subtitle can
    // only come from the package flag.
    FolderEntry app = folder("Tool.app", 500, 12, StorageKind::applications);
    app.isPackage = true;
    const std::vector<FolderEntry> listing{folder("One", 900, 1), folder("Many", 800, 1234, StorageKind::appData), app,
                                           file("a.iso", 400, StorageKind::installers),
                                           {.path = kHomePath + "/(remainder)", .name = "3 smaller items", .bytes = 20, .isRemainder = true}};
    const auto r = rows(listing, commas);
    // Five entries go in and four rows come out: the remainder stands for many items and gets no
    // row.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].subtitle, "1 file");
    // The count passes through the formatter given to rows, which is where the comma comes from.
    EXPECT_EQ(r[1].subtitle, "1,234 files");
    EXPECT_EQ(r[2].subtitle, std::nullopt); // packages and files have none
    EXPECT_EQ(r[3].subtitle, std::nullopt);
    EXPECT_EQ(r[3].dateLabel, "Modified");
    EXPECT_EQ(r[3].kind, StorageKind::installers);
    EXPECT_FALSE(r[0].safe);
    EXPECT_TRUE(r[0].removable) << "without rules, everything";

    // The Startup Disk's folders are outside what the rules let go: no removal is offered.
    const StorageCleaner::WrittenRules rules(Env::make(kHomePath, kHomePath + "/.local/share"), {"/"});
    const std::vector<FolderEntry> system{{.path = "/usr", .name = "usr", .bytes = 9, .isDirectory = true},
                                          {.path = kHomePath, .name = "robin", .bytes = 9, .isDirectory = true},
                                          {.path = kHomePath + "/Downloads/a.iso", .name = "a.iso", .bytes = 9}};
    // The rules are handed over as a question about one path. A refusal clears the removable flag
    // but keeps the row, so all three are still listed.
    const auto kept = rows(system, commas, [&](const std::string& path) { return rules(path).allowed; });
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_FALSE(kept[0].removable);
    // The home folder itself is kept, while a file inside its Downloads may go.
    EXPECT_FALSE(kept[1].removable);
    EXPECT_TRUE(kept[2].removable);
}

TEST(ExplorerPresenter, SeventyRowsAndARemainder) {
    std::vector<FolderEntry> listing;
    for (int i = 0; i < 70; ++i) listing.push_back(file("f" + std::to_string(i), 1'000'000, StorageKind::video));
    listing.push_back({.path = kHomePath + "/rest", .name = "12 smaller items", .bytes = 500'000'000, .isRemainder = true});
    // The remainder adds to the size but not to the item count: 70 × 1,000,000 + 500,000,000 bytes
    // is 570 MB, while the header counts 70 items.
    EXPECT_EQ(summary(listing), (Summary{.header = "570 MB in 70 items", .empty = false}));
    EXPECT_EQ(rows(listing, commas).size(), 70u);

    EXPECT_EQ(summary({folder("Only", 1, 1)}).header, "1 byte in 1 items");
    EXPECT_EQ(summary({}), (Summary{.header = "Zero KB in 0 items", .empty = true}));
}

TEST(ExplorerPresenter, ChosenItemsComeFromTheWholeListing) {
    std::vector<FolderEntry> listing{folder("A", 10, 1), folder("B", 20, 1), file("c", 30, StorageKind::other)};
    const ItemIdentity seen({.type = ItemIdentity::Type::folder, .inode = ItemIdentity::Inode{.device = 7, .number = 1}});
    // Only A gets an identity; c stays without one to reach the fallback checked at the end.
    listing[0].identity = seen;
    // Hidden by a search or not, chosen rows count; paths no longer listed do not.
    const auto chosen = chosenItems(listing, {kHomePath + "/A", kHomePath + "/c", kHomePath + "/gone"});
    ASSERT_EQ(chosen.size(), 2u);
    // The identity seen when the folder was listed travels with the item, so a removal can tell
    // which item was meant and not only which path.
    EXPECT_EQ(chosen[0], (Removable{.path = kHomePath + "/A", .name = "A", .bytes = 10, .safe = false, .chosen = seen}));
    EXPECT_EQ(chosen[1].path, kHomePath + "/c");
    EXPECT_EQ(chosen[1].chosen, ItemIdentity::ofType(false)) << "listed without its identity, still a file";
}

TEST(ExplorerPresenter, MeasuringCardAndItsWholeDiskNote) {
    EXPECT_EQ(measuring(kHomePath + "/Projects", kHomePath), "Measuring ~/Projects…");
    // Only paths under the home folder are shortened to "~"; others are shown in full.
    EXPECT_EQ(measuring("/usr", kHomePath), "Measuring /usr…");
    EXPECT_TRUE(showsWholeDiskNote("/"));
    EXPECT_FALSE(showsWholeDiskNote(kHomePath));
}

// A folder listed empty because its volume didn't answer, or could not be asked, says so where an
// empty folder says it is empty.
TEST(ExplorerPresenter, AnEmptyListingSaysWhyItIsEmpty) {
    struct Case {
        std::optional<UnreachedVolume> unreached;
        std::string message;
    };
    // Three outcomes: no unreached volume gives the plain empty text, a volume without an error is
    // said not to have answered, and one with an error has that text quoted. The volume path is
    // shortened under home here too.
    for (const auto& c : std::vector<Case>{
             {std::nullopt, std::string(kEmpty)},
             {UnreachedVolume{.volume = kHomePath + "/Videos"},
              "The volume at ~/Videos didn't answer, so this folder couldn't be reached."},
             {UnreachedVolume{.volume = "/mnt/nas", .error = "Too many open files"},
              "This folder on /mnt/nas couldn't be read: Too many open files."}})
        EXPECT_EQ(emptyMessage(c.unreached, kHomePath), c.message);
}
