/*
 * Hands hand-built scan results to the folder tab's presenter and checks the view, the kind
 * segments and the quick picks that come back, without building a widget. The by-item view reads
 * the scan's listing for the tab's folder, while the flat view reads its largest files, so most
 * tests fill the list that matches the view they ask for. A fixed home folder and a fixed clock
 * keep the "~" paths and the age limits repeatable. The selection is a set of paths, which the
 * presenter matches against the listed entries to decide what would be removed.
 */
#include <gtest/gtest.h>

#include "Features/Storage/Files/FolderTabPresenter.h"

using namespace quillmere;
namespace P = FolderTabPresenter;

namespace {

const std::string kHome = "/home/robin";
const std::string kDownloads = kHome + "/Downloads";
// Ages are written as offsets from this moment, so no expectation depends on the day the tests
// run.
constexpr Date kNow = 1'800'000'000;

// An entry without a date stands for a file whose last use is unknown, which is not the same as
// one unused for long.
FileEntry file(const std::string& path, uint64_t bytes, StorageKind kind = StorageKind::other,
               std::optional<Date> used = std::nullopt, bool isDirectory = false) {
    return FileEntry::make(path, std::nullopt, bytes, used, std::nullopt, kind, isDirectory);
}

// The scan travels as a pointer and the filter and selection are moved in, so the caller keeps the
// scan alive during the call. Passing false for byItem switches from the folder's own items to the
// flat list of files.
P::View present(const ScanResult* scan, bool byItem = true, std::set<std::string> selection = {}, ListFilter filter = {}) {
    return P::present({.folder = StoragePagePresenter::downloads({.download = kDownloads}), .scan = scan, .busy = false, .filter = std::move(filter),
                       .selection = std::move(selection), .byItem = byItem, .home = kHome, .now = kNow},
                      plainRules());
}

} // namespace

TEST(FolderTabPresenter, PromptBeforeTheFirstScan) {
    // No scan is given here, so the prompt has only the folder description to draw its title and
    // message from.
    const auto view = P::present({.folder = StoragePagePresenter::documents({.documents = kHome + "/Documents"}), .busy = true, .now = kNow}, plainRules());
    EXPECT_FALSE(view.scanned);
    EXPECT_TRUE(view.busy);
    EXPECT_EQ(view.promptTitle, "Scan Documents");
    EXPECT_EQ(view.promptMessage, "Your documents folder. Quillmere only lists and sizes files; nothing is opened or uploaded.");
    EXPECT_TRUE(view.removables.empty());
}

TEST(FolderTabPresenter, ItemRowsAndFileRows) {
    // The totals deliberately disagree with the rows below, whose sizes add up to 40 bytes: the
    // figure "5 KB" and the caption's 1,234 files can only come from these two fields.
    ScanResult scan{.root = kDownloads, .totalBytes = 5000, .fileCount = 1234};
    scan.listings[kDownloads] = {
        {.path = kDownloads + "/one", .name = "one", .bytes = 10, .fileCount = 1, .isDirectory = true},
        {.path = kDownloads + "/many", .name = "many", .bytes = 9, .fileCount = 1234, .isDirectory = true},
        {.path = kDownloads + "/Tool.app", .name = "Tool.app", .bytes = 8, .fileCount = 3, .isDirectory = true,
         .isPackage = true, .kind = StorageKind::applications},
        {.path = kDownloads + "/a.zip", .name = "a.zip", .bytes = 7, .modified = kNow - 60, .kind = StorageKind::archives},
        {.path = kDownloads + "/(others)", .name = "Others", .bytes = 6, .isRemainder = true}};
    // C.APP is a folder of kind "other", so only its name could make it a package. The last file
    // sits directly in the home folder, which shortens to a bare "~".
    scan.largest = {file(kDownloads + "/x/B.app", 30, StorageKind::applications, std::nullopt, true),
                    file(kDownloads + "/x/C.APP", 20, StorageKind::other, std::nullopt, true),
                    file(kHome + "/a.zip", 10, StorageKind::archives, kNow - 5)};

    auto view = present(&scan);
    EXPECT_EQ(view.figure, "5 KB");
    EXPECT_EQ(view.caption, "1,234 files in Downloads");
    ASSERT_EQ(view.visible.size(), 4u) << "the remainder row is left out";
    EXPECT_EQ(view.visible[0].subtitle, "1 file");
    EXPECT_EQ(view.visible[1].subtitle, "1,234 files");
    // A package is a folder with three files inside, yet it reads as a single item and shows no
    // file count.
    EXPECT_EQ(view.visible[2].subtitle, std::nullopt);
    EXPECT_TRUE(view.visible[2].isPackage);
    EXPECT_EQ(view.visible[3].subtitle, std::nullopt);
    // Item rows carry the modification date, while the flat view below labels its date "Last
    // opened"; the two must not be mixed up.
    EXPECT_EQ(view.visible[3].dateLabel, "Modified");
    EXPECT_EQ(view.visible[3].date, kNow - 60);

    view = present(&scan, false);
    ASSERT_EQ(view.visible.size(), 3u);
    EXPECT_TRUE(view.visible[0].isPackage);
    EXPECT_FALSE(view.visible[1].isPackage) << "the .app ending is case-sensitive";
    EXPECT_EQ(view.visible[0].subtitle, "~/Downloads/x");
    EXPECT_EQ(view.visible[2].subtitle, "~");
    EXPECT_EQ(view.visible[2].dateLabel, "Last opened");
    // Each kind is offered once and not in row order: "other" belongs to the second row but comes
    // last.
    EXPECT_EQ(view.kinds, (std::vector<StorageKind>{StorageKind::applications, StorageKind::archives,
                                                    StorageKind::other}));
}

// Both views hand over for removal what they listed: the identity the scan saw, or whether it
// was a folder.
TEST(FolderTabPresenter, RemovalsCarryWhatWasListed) {
    const ItemIdentity seen({.type = ItemIdentity::Type::folder, .inode = ItemIdentity::Inode{.device = 7, .number = 1}});
    ScanResult scan{.root = kDownloads};
    scan.listings[kDownloads] = {
        {.path = kDownloads + "/one", .name = "one", .bytes = 10, .isDirectory = true, .identity = seen},
        {.path = kDownloads + "/two", .name = "two", .bytes = 9, .isDirectory = true}};
    scan.largest = {file(kDownloads + "/a.zip", 30)};
    // The identity is set on the stored entry, so the expectation at the end compares against the
    // same value the presenter was given.
    scan.largest[0].identity = ItemIdentity({.inode = ItemIdentity::Inode{.device = 7, .number = 2}});

    auto view = present(&scan, true, {kDownloads + "/one", kDownloads + "/two"});
    ASSERT_EQ(view.removables.size(), 2u);
    EXPECT_EQ(view.removables[0].chosen, seen);
    EXPECT_EQ(view.removables[1].chosen, ItemIdentity::ofType(true));
    view = present(&scan, false, {kDownloads + "/a.zip"});
    ASSERT_EQ(view.removables.size(), 1u);
    EXPECT_EQ(view.removables[0].chosen, scan.largest[0].identity);
}

TEST(FolderTabPresenter, KindSegments) {
    ScanResult scan;
    // Video and documents tie at 50 bytes, and audio has three files but no bytes. Audio gets no
    // segment, so four kinds give three, with the 90 bytes of archives first.
    scan.kinds = {{StorageKind::video, {.bytes = 50, .count = 1}},
                  {StorageKind::documents, {.bytes = 50, .count = 1234}},
                  {StorageKind::archives, {.bytes = 90, .count = 2}},
                  {StorageKind::audio, {.bytes = 0, .count = 3}}};
    const auto segments = P::segments(scan, plainRules());
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].id, "archives");
    EXPECT_EQ(segments[1].label, "Documents (1,234)") << "equal sizes keep the kinds' order";
    EXPECT_EQ(segments[2].id, "video");
    EXPECT_EQ(segments[1].color, swatch(StorageKind::documents));
    EXPECT_FALSE(segments[0].hatched);
}

TEST(FolderTabPresenter, QuickPickBoundaries) {
    // The age limit is 182 days of 86,400 seconds, or 15,724,800 seconds, and must be exceeded:
    // one second more is picked, the exact age is not. The size limit is inclusive, so 100,000,000
    // bytes count as "Larger than 100 MB" and 99,999,999 do not.
    const std::vector<FileEntry> largest{
        file("/d/exactly-182-days", 1, StorageKind::other, kNow - 15'724'800),
        file("/d/a-second-more", 2, StorageKind::other, kNow - 15'724'801),
        file("/d/undated", 3),
        file("/d/big.deb", 100'000'000, StorageKind::installers, kNow),
        file("/d/almost", 99'999'999)};
    const auto picks = P::quickPicks(largest, kNow);
    // No archive here: that pick is left out, not shown disabled at "Zero KB".
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_EQ(picks[0].title, "Installers");
    EXPECT_EQ(picks[0].sum, "100 MB");
    EXPECT_EQ(picks[0].tooltip, "Selects 1 files so you can review them before removing.");
    EXPECT_EQ(picks[1].title, "Not opened in 6 months");
    EXPECT_EQ(picks[1].paths, std::vector<std::string>{"/d/a-second-more"});
    EXPECT_EQ(picks[2].title, "Larger than 100 MB");
    // The same .deb is also the only installer, so one file may belong to several picks.
    EXPECT_EQ(picks[2].paths, std::vector<std::string>{"/d/big.deb"});

    EXPECT_TRUE(P::quickPicks({file("/d/undated", 3)}, kNow).empty()) << "nothing to select: no pick at all";
}

TEST(FolderTabPresenter, LargestNoteOnlyInAllFilesFromFifteenHundred) {
    // The two counts sit on either side of the limit: 1,499 files bring no note, 1,500 do.
    for (size_t count : {1499u, 1500u}) {
        ScanResult scan;
        for (size_t i = 0; i < count; ++i) scan.largest.push_back(file("/d/f" + std::to_string(i), 1));
        EXPECT_EQ(present(&scan, false).note.has_value(), count == 1500) << count;
        EXPECT_FALSE(present(&scan, true).note.has_value()) << count;
    }
}

TEST(FolderTabPresenter, SelectionCountsHiddenRows) {
    ScanResult scan;
    scan.largest = {file("/d/report.pdf", 10, StorageKind::documents), file("/d/photo.zip", 20, StorageKind::archives)};
    // The last path is in no list of the scan, so three selected paths yield two removables.
    const std::set<std::string> both{"/d/report.pdf", "/d/photo.zip", "/d/gone"};
    const auto view = present(&scan, false, both, {.search = "report"});
    EXPECT_EQ(view.visible.size(), 1u);
    EXPECT_EQ(view.summary, "1 item \u00b7 10 bytes");
    EXPECT_EQ(view.removables.size(), 2u) << "the selection bar counts rows the search hides";
}

// A folder whose volume didn't answer is scanned empty, and its list says why rather than that the
// folder is empty.
TEST(FolderTabPresenter, AFolderWhoseVolumeDidNotAnswerSaysSo) {
    // This scan and the next both list nothing; the unreached volume is the sole difference, so it
    // alone must change the text.
    const ScanResult empty{.root = kDownloads};
    EXPECT_EQ(present(&empty).emptyText, P::kEmpty);
    const ScanResult silent{.root = kDownloads, .unreached = {{.volume = kDownloads}}};
    const auto view = present(&silent);
    // An unanswered volume still counts as scanned, otherwise the prompt would take the place of
    // the explanation.
    EXPECT_TRUE(view.scanned);
    EXPECT_TRUE(view.visible.empty());
    EXPECT_EQ(view.emptyText, "The volume at ~/Downloads didn't answer, so this folder couldn't be reached.");
}
