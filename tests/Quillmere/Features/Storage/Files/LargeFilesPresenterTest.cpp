/*
 * Checks how the large files presenter turns an analysis, a list of applications, a filter and a
 * selection into the view for each mode. Largest, old and duplicates read their own lists from the
 * analysis, while applications come from a separate list and need no analysis at all. Removables
 * are worked out from the selected paths and the rows currently listed, so hidden or protected
 * rows drop out. The select-all and extra-copies helpers return sets of paths, and several tests
 * feed such sets back in as the next selection. Home folder and clock are fixed to keep the texts
 * stable.
 */
#include <gtest/gtest.h>

#include <map>

#include "Features/Storage/Files/FileListPresenter.h"
#include "Features/Storage/Files/LargeFilesPresenter.h"
#include "Storage/StorageCleaner.h"

using namespace quillmere;
namespace P = LargeFilesPresenter;

namespace {

const std::string kHome = "/home/robin";
constexpr Date kNow = 1'800'000'000;

// The optional date ends up in the row as its "Last opened" value, as the Rows test shows.
FileEntry file(const std::string& path, uint64_t bytes, StorageKind kind = StorageKind::documents,
               std::optional<Date> modified = std::nullopt, bool isDirectory = false) {
    return FileEntry::make(path, std::nullopt, bytes, modified, std::nullopt, kind, isDirectory);
}

// Each copy gets its own folder, so paths stay unique though the names match: copy0/x, copy1/x and
// so on. The copies carry no dates, and the note is what later appears as a removable's detail.
DuplicateGroup group(const std::string& name, size_t copies, uint64_t bytesEach) {
    DuplicateGroup g{.bytesEach = bytesEach, .files = {}};
    for (size_t i = 0; i < copies; ++i) {
        auto f = file(kHome + "/copy" + std::to_string(i) + "/" + name, bytesEach);
        f.note = "copy " + std::to_string(i);
        g.files.push_back(f);
    }
    return g;
}

// A plain ScanResult or vector passed here becomes a temporary optional that is gone once the
// calling statement ends. The tests read the view after that, so it has to own its data and not
// point back into the scan.
P::View present(FilesMode mode, const std::optional<ScanResult>& scan,
                const std::optional<std::vector<FileEntry>>& apps = std::nullopt, ListFilter filter = {},
                std::set<std::string> selection = {}, bool scanning = false) {
    return P::present({.mode = mode, .scan = &scan, .scanning = scanning, .apps = &apps, .filter = std::move(filter),
                       .selection = std::move(selection), .home = kHome, .now = kNow},
                      plainRules());
}

} // namespace

TEST(LargeFilesPresenter, PromptUntilAnAnalysisExceptForApplications) {
    const std::optional<ScanResult> none;
    for (FilesMode mode : {FilesMode::largest, FilesMode::old, FilesMode::duplicates}) {
        // Scanning is on, so the prompt must also report itself busy.
        const auto view = present(mode, none, std::nullopt, {}, {}, true);
        EXPECT_EQ(view.body, P::Body::prompt) << toString(mode);
        EXPECT_TRUE(view.busy);
        EXPECT_TRUE(view.removables.empty());
    }
    // For applications an absent list means still measuring, while an empty one means measured
    // with nothing found. Only the second may show the empty text.
    EXPECT_EQ(present(FilesMode::apps, none).body, P::Body::measuring);
    const auto apps = present(FilesMode::apps, none, std::vector<FileEntry>{});
    EXPECT_EQ(apps.body, P::Body::list);
    EXPECT_EQ(apps.emptyText, "No applications found.");
    EXPECT_FALSE(apps.filterBar);
    EXPECT_FALSE(apps.showKind);
    // An empty analysis is still an analysis, so this gives the list's explanation and not the
    // prompt.
    EXPECT_EQ(present(FilesMode::largest, ScanResult{}).explanation,
              "The biggest files in your home folder, largest first. Show one in Files to check it before removing.");
    EXPECT_EQ(present(FilesMode::apps, none).explanation, "Apps from Flatpak, ~/Applications and /opt, largest first.");
}

// What the applications list says about removing follows what its rows offer: nothing about the
// Trash while no app may go (every one installed for all users), nor while they are measured.
TEST(LargeFilesPresenter, AppsSpeakOfRemovalOnlyWhenOneCanBeRemoved) {
    const std::string first = "Apps from Flatpak, ~/Applications and /opt, largest first.";
    // One app lies in the home folder and one in /opt, so a rule on the path can split them.
    const std::vector<FileEntry> apps{file(kHome + "/Applications/Krita.AppImage", 300, StorageKind::applications),
                                      file("/opt/zoom", 400, StorageKind::applications, std::nullopt, true)};
    const std::optional<ScanResult> none;
    const std::optional<std::vector<FileEntry>> listed = apps;
    // Calls the presenter directly because the shared helper has no parameter for the removal
    // rule.
    auto view = [&](P::Removability removable) {
        return P::present({.mode = FilesMode::apps, .scan = &none, .apps = &listed, .home = kHome, .now = kNow,
                           .removable = std::move(removable)},
                          plainRules());
    };
    EXPECT_EQ(view([](const std::string&) { return false; }).explanation, first);
    // The rule lets only the AppImage go, and one removable app is enough to bring the sentence
    // about the Trash.
    EXPECT_EQ(view([](const std::string& p) { return p.starts_with("/home/"); }).explanation,
              first + " Removing an app moves it to the Trash; its settings stay.");
    EXPECT_EQ(present(FilesMode::apps, none).explanation, first); // still measuring
}

TEST(LargeFilesPresenter, Rows) {
    auto appImage = file(kHome + "/Applications/Krita.AppImage", 300'000'000, StorageKind::applications);
    auto opt = file("/opt/zoom", 400'000'000, StorageKind::applications, std::nullopt, true);
    auto bundle = file(kHome + "/Tools/Thing.app", 5, StorageKind::applications, kNow - 10, true);
    auto upper = file(kHome + "/Tools/Other.APP", 5, StorageKind::applications, std::nullopt, true);
    auto plain = file(kHome + "/Downloads/a.zip", 5, StorageKind::archives, kNow - 86'400);

    // Linux keeps no last-opened date: an undated app names its install folder, not "Never opened".
    EXPECT_EQ(P::row(appImage, FilesMode::apps, kHome, kNow).subtitle, "~/Applications");
    EXPECT_EQ(P::row(opt, FilesMode::apps, kHome, kNow).subtitle, "/opt");
    // A dated app, used ten seconds ago, shows its age in the subtitle where an undated one shows
    // its folder.
    EXPECT_EQ(P::row(bundle, FilesMode::apps, kHome, kNow).subtitle, "Last opened Just now");
    // Being a package takes a name ending in exactly ".app": the folder Other.APP misses by case,
    // and the AppImage has another ending although its kind is applications.
    EXPECT_TRUE(P::row(bundle, FilesMode::apps, kHome, kNow).isPackage);
    EXPECT_FALSE(P::row(upper, FilesMode::apps, kHome, kNow).isPackage);
    EXPECT_FALSE(P::row(appImage, FilesMode::apps, kHome, kNow).isPackage);

    // Outside the applications mode the subtitle names the folder even when a date is known; the
    // date travels in its own field.
    const auto r = P::row(plain, FilesMode::largest, kHome, kNow);
    EXPECT_EQ(r.subtitle, "~/Downloads");
    EXPECT_EQ(r.dateLabel, "Last opened");
    EXPECT_EQ(r.date, kNow - 86'400);
    EXPECT_EQ(r.kind, StorageKind::archives);
    EXPECT_FALSE(r.safe);
}

TEST(LargeFilesPresenter, ListFiltersKindsAndCountsOnlyVisibleSelection) {
    ScanResult scan;
    scan.largest = {file(kHome + "/Downloads/photos.zip", 30, StorageKind::archives),
                    file(kHome + "/Documents/report.pdf", 20, StorageKind::documents),
                    file(kHome + "/Documents/notes.pdf", 10, StorageKind::documents)};
    scan.stale = {scan.largest[0]};
    // The first and third rows are ticked, leaving the middle one free to show what a partial
    // selection does.
    const std::set<std::string> ticked{scan.largest[0].path, scan.largest[2].path};

    auto view = present(FilesMode::largest, scan, std::nullopt, {}, ticked);
    EXPECT_EQ(view.kinds, (std::vector<StorageKind>{StorageKind::archives, StorageKind::documents}));
    EXPECT_EQ(view.summary, "3 items \u00b7 60 bytes");
    // Two ticked rows out of three already turn the button to "Deselect All".
    EXPECT_EQ(view.selectAll, "Deselect All");
    EXPECT_EQ(view.removables.size(), 2u);

    // A search hides a ticked row: it no longer counts; clearing the search brings it back.
    view = present(FilesMode::largest, scan, std::nullopt, {.search = "Documents"}, ticked);
    // The search matched the folder, since neither file name contains "Documents". That hides
    // photos.zip, so of the two ticked paths only notes.pdf is left to remove.
    ASSERT_EQ(view.removables.size(), 1u);
    EXPECT_EQ(view.removables[0].path, scan.largest[2].path);
    // Select All takes the rows the search leaves visible, ticked or not, and never reaches the
    // hidden archive.
    EXPECT_EQ(P::selectAll(view), (std::set<std::string>{scan.largest[1].path, scan.largest[2].path}));

    view = present(FilesMode::old, scan);
    EXPECT_EQ(view.summary, "1 item \u00b7 30 bytes");
    // One row can only bring one kind, which leaves nothing to choose between.
    EXPECT_TRUE(view.kinds.size() < 2);
    EXPECT_EQ(view.selectAll, "Select All");
    view = present(FilesMode::old, scan, std::nullopt, {.search = "nothing"});
    EXPECT_EQ(view.summary, "0 items \u00b7 Zero KB");
    // With no visible row the button has no text at all, which differs from an unticked list
    // offering "Select All".
    EXPECT_EQ(view.selectAll, std::nullopt);
}

TEST(LargeFilesPresenter, DuplicatesListEightyOfMoreAndSelectExtraCopies) {
    ScanResult scan;
    scan.duplicates.push_back(group("contract.tiff", 3, 6'200'000));
    // Eighty pairs follow the set of three, making 81 sets, one more than the view lists.
    for (int i = 1; i < 81; ++i) scan.duplicates.push_back(group("f" + std::to_string(i), 2, 1'000'000));
    auto view = present(FilesMode::duplicates, scan);
    EXPECT_EQ(view.body, P::Body::duplicates);
    ASSERT_EQ(view.duplicates.groups.size(), 80u);
    // 80 sets counted, all 81 sized: 2 × 6.2 MB + 80 × 1 MB.
    EXPECT_EQ(view.duplicates.header, "80 sets \u00b7 92.4 MB reclaimable");
    const auto& first = view.duplicates.groups[0];
    EXPECT_EQ(first.title, "contract.tiff");
    EXPECT_EQ(first.detail, "3 copies \u00b7 6.2 MB each");
    // One copy stays, so three copies of 6.2 MB save 2 × 6.2 = 12.4 MB.
    EXPECT_EQ(first.save, "Save 12.4 MB");
    EXPECT_EQ(first.files[0].subtitle, "~/copy0  \u00b7  oldest");
    EXPECT_EQ(first.files[1].subtitle, "~/copy1");
    EXPECT_TRUE(view.duplicates.canSelectExtra);
    // Extra copies can be selected whenever sets are listed, but deselecting needs a selection,
    // and none was passed.
    EXPECT_FALSE(view.duplicates.canDeselect);

    const auto extra = P::extraCopies(view.duplicates);
    // Two extras come from the set of three and one from each of the 79 listed pairs, 81 paths in
    // all. The first file of a set is never among them, so a copy survives.
    EXPECT_EQ(extra.size(), 2u + 79u);
    EXPECT_FALSE(extra.contains(first.files[0].path));
    EXPECT_FALSE(extra.contains(scan.duplicates[80].files[1].path)) << "the 81st set is not listed";

    view = present(FilesMode::duplicates, scan, std::nullopt, {}, {first.files[1].path, first.files[2].path});
    ASSERT_EQ(view.removables.size(), 2u);
    EXPECT_EQ(view.removables[0].bytes + view.removables[1].bytes, 2 * 6'200'000u);
    // The detail comes from the note on the entry, which shows that the third copy was matched and
    // not just counted.
    EXPECT_EQ(view.removables[1].detail, "copy 2");
    EXPECT_TRUE(view.duplicates.canDeselect);

    ScanResult one;
    one.duplicates.push_back(group("x", 2, 10));
    // Two copies of 10 bytes free 10, not 20, because one is kept.
    EXPECT_EQ(present(FilesMode::duplicates, one).duplicates.header, "1 set \u00b7 10 bytes reclaimable");
    const auto empty = present(FilesMode::duplicates, ScanResult{});
    EXPECT_EQ(empty.duplicates.header, "0 sets \u00b7 Zero KB reclaimable");
    EXPECT_FALSE(empty.duplicates.canSelectExtra);
}

// What a list hands over for removal is what it listed: the identity the scan saw, or for an
// entry seen without one, at least whether it was a folder.
TEST(LargeFilesPresenter, RemovalsCarryWhatWasListed) {
    // The device number is the same throughout, so the inode number and the type tell the
    // identities apart.
    auto seen = [](uint64_t inode, ItemIdentity::Type type = ItemIdentity::Type::file) {
        return ItemIdentity({.type = type, .inode = ItemIdentity::Inode{.device = 7, .number = inode}});
    };
    ScanResult scan;
    scan.largest = {file(kHome + "/a.iso", 30), file(kHome + "/Tool.app", 20, StorageKind::applications, {}, true),
                    file(kHome + "/b.iso", 10)};
    // The third file, b.iso, is left without an identity on purpose and must fall back to "not a
    // folder".
    scan.largest[0].identity = seen(1);
    scan.largest[1].identity = seen(2, ItemIdentity::Type::folder);
    // This copies the entry, so it has to come after the identity is set; otherwise the old mode
    // would have none to hand over.
    scan.stale = {scan.largest[0]};
    scan.duplicates = {group("c.tiff", 2, 10)};
    scan.duplicates[0].files[1].identity = seen(3);
    std::vector<FileEntry> apps{file(kHome + "/Applications/Editor.AppImage", 5, StorageKind::applications),
                                file(kHome + "/.local/share/flatpak/app/org.example.App", 5, StorageKind::applications,
                                     {}, true)};
    // The entry was made as a plain file but seen as a link. The link must come through unchanged
    // and not be rebuilt from the folder flag.
    apps[0].identity = seen(4, ItemIdentity::Type::link);

    // Keyed by path, so the comparison does not depend on the order of the removables.
    auto chosen = [](const P::View& view) {
        std::map<std::string, ItemIdentity> out;
        for (const auto& item : view.removables) out.emplace(item.path, item.chosen);
        return out;
    };
    // Presents the mode with nothing selected and returns what Select All would tick; the checks
    // below pass that set in as the selection of a second view.
    auto all = [&](FilesMode mode) { return P::selectAll(present(mode, scan, apps)); };
    using Type = ItemIdentity::Type;
    EXPECT_EQ(chosen(present(FilesMode::largest, scan, apps, {}, all(FilesMode::largest))),
              (std::map<std::string, ItemIdentity>{{kHome + "/a.iso", seen(1)},
                                                   {kHome + "/Tool.app", seen(2, Type::folder)},
                                                   {kHome + "/b.iso", ItemIdentity::ofType(false)}}));
    EXPECT_EQ(chosen(present(FilesMode::old, scan, apps, {}, {kHome + "/a.iso"})),
              (std::map<std::string, ItemIdentity>{{kHome + "/a.iso", seen(1)}}));
    EXPECT_EQ(chosen(present(FilesMode::apps, scan, apps, {}, all(FilesMode::apps))),
              (std::map<std::string, ItemIdentity>{
                  {kHome + "/Applications/Editor.AppImage", seen(4, Type::link)},
                  {kHome + "/.local/share/flatpak/app/org.example.App", ItemIdentity::ofType(true)}}));
    // Only the second copy is selected, so its unselected sibling must not appear among the
    // removables.
    const auto copies = present(FilesMode::duplicates, scan, apps, {}, {scan.duplicates[0].files[1].path});
    EXPECT_EQ(chosen(copies), (std::map<std::string, ItemIdentity>{{scan.duplicates[0].files[1].path, seen(3)}}));
}

// Apps installed for everyone (/opt, the system's Flatpak folder) are outside what the protection
// rules let go: their rows offer no removal, no tick, and Select All passes them by.
TEST(LargeFilesPresenter, AppsTheRulesKeepOfferNoRemoval) {
    const Env env = Env::make(kHome, kHome + "/.local/share");
    // Uses the cleaner's own rules in place of a made-up predicate, so a change to what they allow
    // under /opt, /var/lib/flatpak or the home folder shows up here.
    const StorageCleaner::WrittenRules rules(env, {"/"});
    const std::string mine = kHome + "/Applications/Krita.AppImage";
    const std::string user = kHome + "/.local/share/flatpak/app/org.gimp.GIMP";
    const std::vector<FileEntry> apps{file("/opt/zoom", 900'000'000, StorageKind::applications, std::nullopt, true),
                                      file("/var/lib/flatpak/app/org.mozilla.firefox", 400'000'000,
                                           StorageKind::applications, std::nullopt, true),
                                      file(mine, 300'000'000, StorageKind::applications),
                                      file(user, 200'000'000, StorageKind::applications, std::nullopt, true)};
    const std::optional<ScanResult> none;
    const std::optional<std::vector<FileEntry>> loaded = apps;
    // All four paths are selected, including the two that cannot go, to prove that the selection
    // alone does not make a row removable.
    const std::set<std::string> everything{"/opt/zoom", "/var/lib/flatpak/app/org.mozilla.firefox", mine, user};
    const auto view = P::present({.mode = FilesMode::apps, .scan = &none, .apps = &loaded, .selection = everything,
                                  .home = kHome, .now = kNow,
                                  .removable = [&](const std::string& path) { return rules(path).allowed; }},
                                 plainRules());
    // Protected apps stay in the list with their sizes; only the offer to remove them is withheld.
    ASSERT_EQ(view.visible.size(), 4u);
    std::map<std::string, bool> removable;
    for (const auto& row : view.visible) removable[row.path] = row.removable;
    EXPECT_EQ(removable, (std::map<std::string, bool>{{"/opt/zoom", false},
                                                     {"/var/lib/flatpak/app/org.mozilla.firefox", false},
                                                     {mine, true},
                                                     {user, true}}));
    EXPECT_EQ(P::selectAll(view), (std::set<std::string>{mine, user}));
    // Apps installed only for everyone offer no Select All.
    const std::optional<std::vector<FileEntry>> kept = std::vector<FileEntry>{apps[0], apps[1]};
    EXPECT_EQ(P::present({.mode = FilesMode::apps, .scan = &none, .apps = &kept, .home = kHome, .now = kNow,
                          .removable = [&](const std::string& path) { return rules(path).allowed; }},
                         plainRules())
                  .selectAll,
              std::nullopt);
    std::set<std::string> removed;
    for (const auto& item : view.removables) removed.insert(item.path);
    EXPECT_EQ(removed, (std::set<std::string>{mine, user})) << "a stale selection of a kept app removes nothing";
    // The same full selection now goes through the step that builds the list items, where a
    // protected row must again ignore it.
    const auto items = FileListPresenter::items(view.visible, view.visible.size(), everything, {});
    for (const auto& item : items) {
        EXPECT_EQ(item.removes, item.row.removable) << item.row.path;
        // A removable row holds true or false for its tick, while a protected row holds no value
        // at all. False would still mean a row that can be ticked.
        EXPECT_EQ(item.selected.has_value(), item.row.removable) << item.row.path;
    }
}
