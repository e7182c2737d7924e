/*
 * Checks the overview's texts, numbers and card layout without any widgets or disk access. Each
 * test fills a State, turns it into presenter inputs through inputs(), and compares the result
 * with values worked out by hand. The tests go from the capacity bar and hero card through the
 * kinds, folders, buckets and trend to the cleanup suggestions, and end with which cards present()
 * creates. Time, home folder and number formats are fixed, so the results don't depend on the
 * machine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Features/Storage/Overview/StorageOverviewPresenter.h"
#include "Utilities/Formatters.h"

using namespace quillmere;
namespace P = StorageOverviewPresenter;

namespace {

// The model's state as the tab reads it; each test sets what it needs.
struct State {
    // Tests set these fields with designated initializers, which must follow the order of
    // declaration. Moving a field can stop the tests from compiling.
    std::optional<DiskCapacity> capacity;
    std::optional<ScanResult> scan;
    bool scanning = false;
    std::optional<uint64_t> applicationsBytes;
    std::vector<StorageRecord> trend;
    std::map<std::string, CleanupScan> cleanup;
    std::map<std::string, ScanResult> folderScans;
    std::optional<std::vector<FileEntry>> apps;
    // A fixed time keeps age limits, such as the one for unused apps, exact to the second.
    Date now = 1'800'000'000;

    // Builds fresh inputs on each call, so a test can change one field and present again. The
    // downloads path has to match the key used in folderScans for that scan to be found.
    P::Inputs inputs() const {
        return {.capacity = capacity, .scan = scan, .scanning = scanning, .applicationsBytes = applicationsBytes,
                .trend = trend, .cleanup = cleanup, .folderScans = folderScans, .apps = apps, .home = "/home/robin",
                .downloads = "/home/robin/Downloads", .now = now};
    }
};

// The made-up formats "#" and "day" show that a text went through the locale: 21 becomes "#21",
// and 86400 * 10 seconds becomes "day10".
const P::Locale kLocale{.grouped = [](int64_t n) { return "#" + std::to_string(n); },
                        .shortDate = [](Date d) { return "day" + std::to_string(static_cast<int64_t>(d) / 86400); }};

// One entry holds the whole size, so the category's total is exactly the number passed in.
CleanupScan scanOf(uint64_t bytes) { return {.entries = {{.path = "/x", .name = "x", .bytes = bytes}}}; }

// Each kind gets a count of 1, and fileCount stays at its default. The map sorts its keys, so the
// order in which a test writes the kinds has no effect.
ScanResult withKinds(std::map<StorageKind, uint64_t> kinds) {
    ScanResult scan;
    for (auto [kind, bytes] : kinds) scan.kinds[kind] = {.bytes = bytes, .count = 1};
    return scan;
}

using Seg = std::pair<std::string, uint64_t>;
// Pairs of id and size check a segment's place and bytes in one comparison, leaving labels and
// hatching to separate checks.
std::vector<Seg> ids(const std::vector<CapacitySegment>& segments) {
    std::vector<Seg> out;
    for (const auto& s : segments) out.emplace_back(s.id, s.bytes);
    return out;
}

std::vector<std::string> ids(const std::vector<P::Suggestion>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

} // namespace

TEST(StorageOverviewPresenter, Segments) {
    // Used is 1000 - 300 = 700 and purgeable 400 - 300 = 100, so the "used" segment is 700 - 100 =
    // 600 and the three parts add up to 1000. With a scan, those 600 are split: 50 for
    // applications, 200 for documents and 100 for images leave 250 for "system". That remainder
    // stops at 0 when the scan found more than is used, as with 900 bytes of video.
    const DiskCapacity disk{.name = "Startup Disk", .total = 1000, .availableForImportantUse = 400, .availableNow = 300};
    struct Case {
        const char* name;
        std::optional<DiskCapacity> capacity;
        std::optional<ScanResult> scan;
        std::optional<uint64_t> applicationsBytes;
        std::vector<Seg> expected;
    };
    const std::vector<Case> cases{
        {"no capacity", std::nullopt, std::nullopt, std::nullopt, {}},
        {"no scan", disk, std::nullopt, std::nullopt, {{"used", 600}, {"purgeable", 100}, {"free", 300}}},
        {"scan",
         disk,
         withKinds({{StorageKind::documents, 200}, {StorageKind::images, 100}}),
         50,
         {{"applications", 50}, {"documents", 200}, {"images", 100}, {"system", 250}, {"purgeable", 100}, {"free", 300}}},
        {"empty scan", disk, ScanResult{}, std::nullopt, {{"system", 600}, {"purgeable", 100}, {"free", 300}}},
        // The system kind is never a segment of its own; other and caches keep their bar order.
        {"kind order",
         disk,
         withKinds({{StorageKind::system, 90}, {StorageKind::caches, 10}, {StorageKind::other, 20}}),
         std::nullopt,
         {{"other", 20}, {"caches", 10}, {"system", 570}, {"purgeable", 100}, {"free", 300}}},
        {"analysed above used",
         disk,
         withKinds({{StorageKind::video, 900}}),
         std::nullopt,
         {{"video", 900}, {"system", 0}, {"purgeable", 100}, {"free", 300}}},
        {"total 0", DiskCapacity{.total = 0}, std::nullopt, std::nullopt, {{"used", 0}, {"purgeable", 0}, {"free", 0}}},
        // Purgeable not below used: "Used" keeps the whole used value.
        {"inconsistent",
         DiskCapacity{.total = 1000, .availableForImportantUse = 1000, .availableNow = 900},
         std::nullopt,
         std::nullopt,
         {{"used", 100}, {"purgeable", 100}, {"free", 900}}},
        // df's used (reserved blocks excluded) where the volume reports it.
        {"usedSpace",
         DiskCapacity{.total = 1000, .availableForImportantUse = 300, .availableNow = 300, .usedSpace = 650},
         std::nullopt,
         std::nullopt,
         {{"used", 650}, {"purgeable", 0}, {"free", 300}}},
    };
    for (const auto& c : cases) {
        State s{.capacity = c.capacity, .scan = c.scan, .applicationsBytes = c.applicationsBytes};
        EXPECT_EQ(ids(P::segments(s.inputs())), c.expected) << c.name;
    }
    // With one kind scanned the order is images, system, purgeable, free, which the indexes below
    // rely on. The "free" segment is labelled "Available".
    State s{.capacity = disk, .scan = withKinds({{StorageKind::images, 100}})};
    const auto segments = P::segments(s.inputs());
    EXPECT_EQ(segments[0].label, "Photos & Images");
    EXPECT_EQ(segments[1].label, "System & Other Volumes");
    EXPECT_TRUE(segments[2].hatched);
    EXPECT_EQ(segments[3].label, "Available");
}

TEST(StorageOverviewPresenter, HeroTextsAndFooter) {
    State s{.capacity = DiskCapacity{.name = "Startup Disk", .total = 1'000'000'000'000,
                                     .availableForImportantUse = 250'000'000'000, .availableNow = 250'000'000'000}};
    P::Hero h = P::hero(s.inputs(), kLocale);
    EXPECT_EQ(h.available, "250 GB");
    EXPECT_EQ(h.caption, "available of 1 TB on Startup Disk");
    EXPECT_EQ(h.used, "75% used");
    EXPECT_FALSE(h.usedHigh);
    // With nothing purgeable the hero leaves out its text, though the legend below still lists the
    // segment at 0.
    EXPECT_EQ(h.purgeable, std::nullopt);
    EXPECT_EQ(h.footer, P::HeroFooter::analyze);
    // The legend leaves out free space, which the large figure already shows, but legendTotal
    // still includes it, so the shares are of the whole disk.
    EXPECT_EQ(ids(h.legend), (std::vector<Seg>{{"used", 750'000'000'000}, {"purgeable", 0}}));
    EXPECT_EQ(h.legendTotal, 1'000'000'000'000u);

    // df's share: reserved blocks are neither used nor available, and the legend adds to 100 %.
    s.capacity = DiskCapacity{.name = "Startup Disk", .total = 1000, .availableForImportantUse = 100, .availableNow = 100,
                              .usedSpace = 850};
    h = P::hero(s.inputs(), kLocale);
    // The base is used plus available, 850 + 100 = 950, not the total of 1000. 850 / 950 is 89.5 %
    // before the cut to 89; dividing by 1000 would give 85.
    EXPECT_EQ(h.used, "89% used");
    EXPECT_EQ(h.legendTotal, 950u);

    struct Case {
        uint64_t used, available;
        bool high;
        std::string text;
    };
    // The warning needs more than 90 %, judged before rounding: 900 of 1000 is not high, while 901
    // is, though both read "90% used". A disk of size 0 must give 0 % instead of dividing by zero.
    for (const auto& c : std::vector<Case>{{900, 100, false, "90% used"}, {901, 99, true, "90% used"}, {0, 0, false, "0% used"}}) {
        s.capacity = DiskCapacity{.total = c.used + c.available, .availableForImportantUse = c.available,
                                  .availableNow = c.available};
        h = P::hero(s.inputs(), kLocale);
        EXPECT_EQ(h.usedHigh, c.high) << c.used;
        EXPECT_EQ(h.used, c.text) << c.used;
    }

    s.capacity = DiskCapacity{.total = 1000, .availableForImportantUse = 400, .availableNow = 300};
    EXPECT_EQ(P::hero(s.inputs(), kLocale).purgeable, "100 bytes purgeable");
    s.scanning = true;
    EXPECT_EQ(P::hero(s.inputs(), kLocale).footer, P::HeroFooter::analyzing);
    // Up to 20 unreadable folders are passed over in silence, and the 21st brings up the note. The
    // scanning flag is still set, so an existing result also takes precedence over the "analyzing"
    // footer.
    s.scan = ScanResult{.unreadable = 20};
    EXPECT_EQ(P::hero(s.inputs(), kLocale).footer, P::HeroFooter::none); // a re-analysis shows the old result
    s.scan->unreadable = 21;
    h = P::hero(s.inputs(), kLocale);
    EXPECT_EQ(h.footer, P::HeroFooter::unreadable);
    EXPECT_EQ(h.unreadable, "#21 folders couldn't be read.");

    // Missing capacity outranks the rest: the footer goes away although the scan still has 21
    // unreadable folders.
    s.capacity.reset();
    h = P::hero(s.inputs(), kLocale);
    EXPECT_EQ(h.unavailable, "Couldn't read the startup disk's capacity.");
    EXPECT_TRUE(h.bar.empty());
    EXPECT_EQ(h.footer, P::HeroFooter::none);
}

TEST(StorageOverviewPresenter, KindsRows) {
    // Applications from the applications folder alone; equal sizes keep the declared order.
    ScanResult scan = withKinds({{StorageKind::audio, 500}, {StorageKind::documents, 500}, {StorageKind::system, 900},
                                 {StorageKind::trash, 0}});
    scan.fileCount = 12345;
    P::KindsCard card = P::kinds(scan, 700, kLocale);
    std::vector<std::string> names;
    for (const auto& r : card.rows) names.push_back(r.name);
    // Rows run from largest to smallest: 900, 700, then the two of 500. Trash at 0 bytes gets no
    // row, while the system kind does get one here, unlike in the capacity bar.
    EXPECT_EQ(names, (std::vector<std::string>{"System", "Applications", "Documents", "Music & Audio"}));
    EXPECT_EQ(card.rows[1].size, "700 bytes");
    // The axis reaches 28 % beyond the largest row. The height is 26 for each row plus 6, so four
    // rows need 110.
    EXPECT_DOUBLE_EQ(card.domain, 900 * 1.28);
    EXPECT_EQ(card.height, 4 * 26 + 6);
    EXPECT_EQ(card.files, "#12345 files");

    card = P::kinds(ScanResult{}, std::nullopt, kLocale);
    EXPECT_TRUE(card.rows.empty());
    // The largest value is taken as at least 1, so an empty card still has an axis longer than
    // zero.
    EXPECT_DOUBLE_EQ(card.domain, 1.28);
    EXPECT_EQ(card.height, 6);
}

TEST(StorageOverviewPresenter, FolderSlices) {
    // Entries shrink by one byte each, from 1000 down, and f1 is a file among folders. The
    // remainder row is far larger than the others, so counting it by mistake would show up at once
    // in a total or a slice.
    auto listing = [](int entries) {
        std::vector<FolderEntry> rows;
        for (int i = 0; i < entries; ++i)
            rows.push_back({.path = "/home/robin/f" + std::to_string(i), .name = "f" + std::to_string(i),
                            .bytes = static_cast<uint64_t>(1000 - i), .isDirectory = i != 1});
        rows.push_back({.path = "/home/robin/…", .name = "5 smaller items", .bytes = 999'999, .isRemainder = true});
        ScanResult scan;
        scan.listings["/home/robin"] = rows;
        return scan;
    };
    P::FoldersCard seven = P::folders(listing(7), "/home/robin");
    // Seven entries fit as slices of their own, so no "rest" slice appears, even though the
    // listing also has a remainder row.
    ASSERT_EQ(seven.slices.size(), 7u);
    EXPECT_EQ(seven.slices[6].hue, Hue::indigo);
    EXPECT_EQ(seven.slices[1].path, "/home/robin/f1"); // a file gets a slice and opens like a folder
    EXPECT_EQ(seven.total, Formatters::storage(1000 + 999 + 998 + 997 + 996 + 995 + 994));

    // The eighth entry goes past the limit of seven, so "rest" holds f7 alone: 1000 - 7 = 993
    // bytes. It stands for no single folder, which is why it has no path to open.
    P::FoldersCard eight = P::folders(listing(8), "/home/robin");
    ASSERT_EQ(eight.slices.size(), 8u);
    EXPECT_EQ(eight.slices[7].id, "rest");
    EXPECT_EQ(eight.slices[7].name, "Everything else");
    EXPECT_EQ(eight.slices[7].bytes, 993u); // never the remainder row
    EXPECT_EQ(eight.slices[7].hue, Hue::gray);
    EXPECT_EQ(eight.slices[7].path, std::nullopt);

    // The scan has no listing for the home folder at all, which must give an empty card and not a
    // failed lookup.
    P::FoldersCard none = P::folders(ScanResult{}, "/home/robin");
    EXPECT_TRUE(none.slices.empty());
    EXPECT_EQ(none.total, "Zero KB");
}

TEST(StorageOverviewPresenter, Buckets) {
    ScanResult scan;
    // Empty buckets still become bars but get no annotation. The domain is the largest bucket with
    // a quarter added, plus 1: 4,000,000 * 1.25 + 1 = 5,000,001. The 1 keeps the axis above zero
    // when all buckets are empty.
    scan.sizeBuckets = {{{.bytes = 0}, {.bytes = 4'000'000}, {.bytes = 0}, {.bytes = 10}, {.bytes = 0}}};
    P::BucketCard sizes = P::sizeBuckets(scan);
    ASSERT_EQ(sizes.bars.size(), 5u);
    EXPECT_EQ(sizes.bars[0].annotation, "");
    EXPECT_EQ(sizes.bars[0].label, "< 1 MB"); // keeps its place on the axis
    EXPECT_EQ(sizes.bars[1].annotation, "4 MB");
    EXPECT_DOUBLE_EQ(sizes.domain, 4'000'000 * 1.25 + 1);
    EXPECT_EQ(sizes.title, "Files by size");

    P::BucketCard ages = P::ageBuckets(ScanResult{});
    EXPECT_DOUBLE_EQ(ages.domain, 1); // all 0: 0 × 1.25 + 1
    EXPECT_EQ(ages.labels.back(), "Older");
    EXPECT_EQ(ages.hue, Hues::memory);
}

TEST(StorageOverviewPresenter, TrendSentence) {
    State s;
    EXPECT_TRUE(P::trend(s.inputs(), kLocale).unavailable.has_value());
    // A single point shows no change, so the trend stays unavailable until there are two.
    s.trend = {{.date = 86400 * 10, .bytes = 5'000'000'000}};
    EXPECT_TRUE(P::trend(s.inputs(), kLocale).unavailable.has_value());

    struct Case {
        uint64_t first, last;
        std::string sentence;
    };
    // The sentence compares the first point with the last and puts the direction into the verb, so
    // the amount is never negative. No change counts as growth. The last case differs by more than
    // a signed 64-bit number can hold and is cut to its maximum, about 9.22e18 bytes or 9223.37
    // PB.
    for (const auto& c : std::vector<Case>{{5'000'000'000, 7'000'000'000, "Grew by 2 GB since day10."},
                                           {7'000'000'000, 5'000'000'000, "Shrank by 2 GB since day10."},
                                           {5'000'000'000, 5'000'000'000, "Grew by Zero KB since day10."},
                                           {0, std::numeric_limits<uint64_t>::max(), "Grew by 9223.37 PB since day10."}}) {
        s.trend = {{.date = 86400 * 10, .bytes = c.first}, {.date = 86400 * 12, .bytes = c.last}};
        P::Trend t = P::trend(s.inputs(), kLocale);
        EXPECT_EQ(t.sentence, c.sentence) << c.first << " " << c.last;
        // Without a known capacity there is no fixed upper end for the chart.
        EXPECT_EQ(t.yMax, std::nullopt);
    }
    s.capacity = DiskCapacity{.total = 8'000'000'000};
    s.scan = ScanResult{};
    P::Trend t = P::trend(s.inputs(), kLocale);
    EXPECT_EQ(t.yMax, 8e9);
    // A scan brings in the analysis cards, so the trend gives up its full width, even when the
    // scan is empty.
    EXPECT_FALSE(t.wide);
    EXPECT_EQ(t.points.size(), 2u);
}

TEST(StorageOverviewPresenter, AxisLabelClampsWhatNoByteCountHolds) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::string expected;
    };
    // Axis values are doubles, and converting one that doesn't fit into an integer type is
    // undefined in C++. NaN and negative values therefore become zero, and too large ones the
    // biggest signed 64-bit count, before formatting.
    for (const auto& c : std::vector<Case>{{std::nan(""), "Zero KB"},
                                           {-inf, "Zero KB"},
                                           {-5e9, "Zero KB"},
                                           {2e9, "2 GB"},
                                           {inf, Formatters::storage(std::numeric_limits<int64_t>::max())},
                                           {1e30, Formatters::storage(std::numeric_limits<int64_t>::max())}})
        EXPECT_EQ(P::axisLabel(c.value), c.expected) << c.value;
}

TEST(StorageOverviewPresenter, SuggestionThresholdsAndSums) {
    State s;
    // Nothing known yet: the spinner line.
    P::Suggestions out = P::suggestions(s.inputs());
    EXPECT_EQ(out.placeholder, P::Placeholder::looking);
    EXPECT_EQ(out.placeholderText, "Looking for things to clean up…");

    // One byte below the 50,000,000 limit gives no row. The placeholder still changes from
    // "looking" to "nothing obvious", since a finished scan is now known, and it points to the
    // analysis that hasn't run yet.
    s.cleanup = {{"trash", scanOf(49'999'999)}};
    out = P::suggestions(s.inputs());
    EXPECT_TRUE(out.rows.empty());
    EXPECT_EQ(out.placeholderText, "Nothing obvious to clean in the usual places. Analyze Storage for a deeper look.");
    EXPECT_EQ(out.headerTotal, std::nullopt);

    // Each junk category below the threshold, together above it; equal sizes in rule order.
    s.cleanup = {{"trash", scanOf(50'000'000)},     {"caches", scanOf(20'000'000)}, {"logs", scanOf(20'000'000)},
                 {"mailcache", scanOf(10'000'000)}, {"models", scanOf(50'000'000)}, {"pkgcaches", scanOf(60'000'000)},
                 {"iosbackups", scanOf(30'000'000)}, {"iosupdates", scanOf(30'000'000)}};
    out = P::suggestions(s.inputs());
    // Rows go by size: dev and backups (30 + 30) have 60 MB each, and trash, junk (20 + 20 + 10)
    // and models have 50 MB each. Exactly 50 MB is enough for a row, and the limit applies to a
    // group's sum, not to its parts.
    EXPECT_EQ(ids(out.rows), (std::vector<std::string>{"dev", "backups", "trash", "junk", "models"}));
    EXPECT_EQ(out.rows[3].bytes, 50'000'000u);
    EXPECT_EQ(out.rows[3].size, "50 MB");
    // Only trash, junk and dev count towards the header.
    EXPECT_EQ(out.headerTotal, "Up to 160 MB safely");
    EXPECT_EQ(out.rows[0].action, (P::Action{.tab = StorageTab::cleanup}));
    EXPECT_EQ(out.placeholder, P::Placeholder::none);
}

TEST(StorageOverviewPresenter, SuggestionsFromTheAnalysisDownloadsAndApps) {
    State s;
    ScanResult scan;
    scan.artifacts = {FileEntry{.path = "/p/target", .bytes = 40'000'000}};
    // One copy of each set is kept, so only the others count: two of 30,000,000 bytes and one of 1
    // byte make the 60,000,001 expected below.
    scan.duplicates = {{.bytesEach = 30'000'000,
                        .files = {FileEntry{.path = "/a", .bytes = 30'000'000}, FileEntry{.path = "/b", .bytes = 30'000'000},
                                  FileEntry{.path = "/c", .bytes = 30'000'000}}},
                       {.bytesEach = 1, .files = {FileEntry{.path = "/d", .bytes = 1}, FileEntry{.path = "/e", .bytes = 1}}}};
    scan.stale = {FileEntry{.path = "/old", .bytes = 70'000'000}};
    s.scan = scan;
    s.cleanup = {{"derived", scanOf(10'000'000)}};
    ScanResult downloads;
    downloads.largest = {FileEntry{.path = "/d/x.iso", .bytes = 80'000'000, .kind = StorageKind::installers},
                         FileEntry{.path = "/d/y.mp4", .bytes = 900'000'000, .kind = StorageKind::video}};
    // The same scan stored under another folder must not count, or the installers row would show
    // 160 MB instead of 80. The video in Downloads is left out because of its kind.
    s.folderScans = {{"/home/robin/Downloads", downloads}, {"/home/robin/Other", downloads}};
    // One second past the age limit, so a and b count as old, a by its modified date and b by its
    // accessed date. Together they make 60 + 90 = 150 MB. The undated app and the one changed 10
    // seconds ago are large, so including either would be plain to see.
    const Date old = s.now - P::kOldAppAge - 1;
    s.apps = std::vector<FileEntry>{FileEntry{.path = "/opt/a", .bytes = 60'000'000, .modified = old},
                                    FileEntry{.path = "/opt/b", .bytes = 90'000'000, .accessed = old},
                                    FileEntry{.path = "/opt/c", .bytes = 900'000'000}, // no date: in use
                                    FileEntry{.path = "/opt/d", .bytes = 900'000'000, .modified = s.now - 10}};

    P::Suggestions out = P::suggestions(s.inputs());
    EXPECT_EQ(ids(out.rows), (std::vector<std::string>{"apps", "installers", "stale", "dupes", "dev"}));
    EXPECT_EQ(out.rows[0].title, "Uninstall 2 apps you haven't opened in 6 months");
    EXPECT_EQ(out.rows[0].bytes, 150'000'000u);
    EXPECT_EQ(out.rows[0].action, (P::Action{.tab = StorageTab::files, .mode = FilesMode::apps}));
    EXPECT_EQ(out.rows[1].bytes, 80'000'000u); // installers only
    EXPECT_EQ(out.rows[1].detail, "Installers and disk images you've already used.");
    EXPECT_EQ(out.rows[1].action, (P::Action{.tab = StorageTab::downloads}));
    EXPECT_EQ(out.rows[3].detail, "2 sets of identical files. Keep one copy of each.");
    EXPECT_EQ(out.rows[3].bytes, 60'000'001u);
    EXPECT_EQ(out.rows[3].action, (P::Action{.tab = StorageTab::files, .mode = FilesMode::duplicates}));
    EXPECT_EQ(out.rows[4].bytes, 50'000'000u); // build folders plus the developer categories
    // Of these rows dev alone counts towards the header: 40 MB of build folders plus 10 MB from
    // the "derived" category.
    EXPECT_EQ(out.headerTotal, "Up to 50 MB safely");

    // Only duplicates listed: no header total. An analysis with nothing to suggest looks tidy.
    s.cleanup.clear();
    s.folderScans.clear();
    s.apps.reset();
    s.scan->artifacts.clear();
    s.scan->stale.clear();
    out = P::suggestions(s.inputs());
    EXPECT_EQ(ids(out.rows), std::vector<std::string>{"dupes"});
    EXPECT_EQ(out.headerTotal, std::nullopt);
    s.scan->duplicates.clear();
    out = P::suggestions(s.inputs());
    EXPECT_EQ(out.placeholder, P::Placeholder::tidy);
    EXPECT_EQ(out.placeholderText, "Nothing stands out. Your computer looks tidy.");
}

TEST(StorageOverviewPresenter, AnalysisCardsOnlyWithAScan) {
    State s{.capacity = DiskCapacity{.total = 1000, .availableForImportantUse = 300, .availableNow = 300}};
    P::View v = P::present(s.inputs(), kLocale);
    // Without a scan the four analysis cards are absent altogether, not present and empty. An
    // empty scan is enough to create them, because what counts is that an analysis has finished,
    // not what it found.
    EXPECT_FALSE(v.kinds || v.folders || v.sizes || v.ages);
    EXPECT_TRUE(v.trend.wide);
    s.scan = ScanResult{};
    v = P::present(s.inputs(), kLocale);
    EXPECT_TRUE(v.kinds && v.folders && v.sizes && v.ages);
    EXPECT_FALSE(v.trend.wide);
}
