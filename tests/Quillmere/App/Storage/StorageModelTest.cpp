#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <thread>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include <QSignalSpy>

#include <fmt/format.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include "History/HistoryStore.h"
#include "Platform/Linux/DirList.h"
#include "Platform/Linux/UniqueFd.h"
#include "QuillmereCore/Storage/StorageTestSupport.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageScanner.h"
#include "Utilities/Formatters.h"
#include "Utilities/Time.h"
#include "support/RemovalMoments.h"
#include "support/StorageModelHarness.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

// A file pinned immutable, which not even root may delete, until the test ends.
struct Pin {
    std::string path;
    bool set(bool on) const {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        int flags = 0;
        if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~Pin() { set(false); }
};

// Every value a boolean property took, in order.
template <typename Getter>
std::shared_ptr<std::vector<bool>> trace(StorageModel& model, void (StorageModel::*signal)(), Getter get) {
    auto values = std::make_shared<std::vector<bool>>();
    QObject::connect(&model, signal, &model, [&model, values, get] { values->push_back((model.*get)()); });
    return values;
}

// Every id or path a busy set ever held.
std::shared_ptr<std::set<std::string>> everBusy(StorageModel& model, void (StorageModel::*signal)(),
                                                const std::set<std::string>& (StorageModel::*get)() const) {
    auto seen = std::make_shared<std::set<std::string>>();
    QObject::connect(&model, signal, &model, [&model, seen, get] {
        const auto& now = (model.*get)();
        seen->insert(now.begin(), now.end());
    });
    return seen;
}

std::set<std::string> categoryIds(const StorageModel& model, bool needingPermission) {
    std::set<std::string> out;
    for (const auto& c : model.catalog())
        if (c.needsPermission() == needingPermission) out.insert(c.id);
    return out;
}

template <typename Map>
std::set<std::string> keys(const Map& map) {
    std::set<std::string> out;
    for (const auto& [key, value] : map) out.insert(key);
    return out;
}

void fillHome(const StorageModelHarness& h) {
    allocate(h / "Documents/Reports/annual.pdf", 2'000'000);
    allocate(h / "Documents/notes.txt", 4'000);
    allocate(h / "Documents/Taxes/2022/return.pdf", 700'000);
    allocate(h / "Downloads/image.iso", 26'000'000);
    allocate(h / "Downloads/setup.deb", 3'000'000);
    for (int i = 0; i < 40; ++i) allocate(h / ("Music/album/track" + std::to_string(i) + ".flac"), 90'000 + i);
}

bool hasRow(const std::vector<FolderEntry>& rows, const std::string& path) {
    return std::any_of(rows.begin(), rows.end(), [&](const FolderEntry& e) { return e.path == path; });
}

uint64_t rowBytes(const std::vector<FolderEntry>& rows, const std::string& path) {
    for (const auto& e : rows)
        if (e.path == path) return e.bytes;
    return 0;
}

} // namespace

TEST(StorageModel, StopDropsTheAnalysisAndLaterJobsStartClear) {
    StorageModelHarness h;
    fillHome(h);
    StorageModel& m = *h.model;
    QSignalSpy scans(&m, &StorageModel::scanChanged);
    QSignalSpy listings(&m, &StorageModel::listingsChanged);
    QSignalSpy applications(&m, &StorageModel::applicationsBytesChanged);
    auto scanning = trace(m, &StorageModel::scanningChanged, &StorageModel::scanning);

    m.setOutcome(Outcome{.message = "Earlier"});
    m.analyze();
    EXPECT_TRUE(m.scanning());
    EXPECT_EQ(m.outcome(), std::nullopt);
    m.setOutcome(Outcome{.message = "Kept"});
    m.analyze(); // already running: nothing changes
    EXPECT_EQ(m.outcome()->message, "Kept");

    m.cancelAnalysis();
    EXPECT_FALSE(m.scanning());
    EXPECT_EQ(m.progress(), std::nullopt);
    // Opened after Stop: a fresh flag, so the listing is whole rather than cut short.
    m.open(h / "Music/album", false);
    ASSERT_TRUE(settle(m));

    EXPECT_EQ(scans.count(), 0);
    EXPECT_EQ(applications.count(), 0);
    EXPECT_EQ(m.scan(), std::nullopt);
    EXPECT_EQ(m.applicationsBytes(), std::nullopt);
    EXPECT_EQ(m.progress(), std::nullopt);
    EXPECT_EQ(*scanning, (std::vector<bool>{true, false}));
    EXPECT_EQ(listings.count(), 1);
    EXPECT_EQ(keys(m.listings()), std::set<std::string>{h / "Music/album"});
    const auto album = m.entries(h / "Music/album");
    ASSERT_TRUE(album);
    EXPECT_EQ(album->size(), 40u);
    EXPECT_EQ(*album, StorageScanner::listing(h / "Music/album", {}, h.home));
}

TEST(StorageModel, ASupersededAnalysisWritesNothingLate) {
    StorageModelHarness h;
    fillHome(h);
    StorageModel& m = *h.model;
    QSignalSpy scans(&m, &StorageModel::scanChanged);
    auto scanning = trace(m, &StorageModel::scanningChanged, &StorageModel::scanning);
    std::vector<ScanProgress> reports;
    QObject::connect(&m, &StorageModel::progressChanged, &m, [&] {
        if (m.progress()) reports.push_back(*m.progress());
    });

    m.analyze();
    m.cancelAnalysis();
    m.analyze(); // the stopped one is still ending
    ASSERT_TRUE(settle(m));

    EXPECT_EQ(*scanning, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(scans.count(), 1);
    ASSERT_TRUE(m.scan());
    EXPECT_EQ(m.scan()->root, h.home);
    EXPECT_FALSE(m.scanning());
    EXPECT_EQ(m.progress(), std::nullopt);
    ASSERT_FALSE(reports.empty()); // the first report is never held back
    EXPECT_LE(reports.back().files, m.scan()->fileCount);
}

TEST(StorageModel, CompletedAnalysisStoresItsResultsAndScansGuardedCategories) {
    StorageModelHarness h;
    fillHome(h);
    allocate(h.dir / "root/opt/tool/bin/tool", 1'500'000);
    const std::string outside = h.dir / "outside";
    allocate(outside + "/a.bin", 10'000);
    StorageModel& m = *h.model;
    m.open(outside, false);
    ASSERT_TRUE(settle(m));
    auto busy = everBusy(m, &StorageModel::cleanupBusyChanged, &StorageModel::cleanupBusy);

    m.analyze();
    ASSERT_TRUE(settle(m));
    ASSERT_TRUE(m.scan());
    EXPECT_EQ(m.applicationsBytes(), StorageScanner::measure(h.dir / "root/opt/tool").bytes);
    for (const auto& [folder, rows] : m.scan()->listings) EXPECT_EQ(m.entries(folder), rows) << folder;
    EXPECT_TRUE(m.listings().contains(outside)); // listings of other folders stay
    EXPECT_EQ(m.explorerPath(), h.home);         // the explorer's root is home: back to home
    EXPECT_TRUE(hasRow(*m.entries(h / "Downloads"), h / "Downloads/image.iso"));
    EXPECT_EQ(*busy, categoryIds(m, true));
    EXPECT_EQ(keys(m.cleanup()), categoryIds(m, true));

    // With the explorer rooted elsewhere, a new analysis leaves it where it is.
    m.setExplorerRoot(outside);
    m.open(outside, false);
    m.analyze();
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.explorerPath(), outside);
}

TEST(StorageModel, AutoScanAndRescanPickTheirCategories) {
    StorageModelHarness h;
    allocate(h / ".cache/thumbnails/a.png", 300'000);
    StorageModel& m = *h.model;
    auto busy = everBusy(m, &StorageModel::cleanupBusyChanged, &StorageModel::cleanupBusy);

    m.autoScan();
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(*busy, categoryIds(m, false));
    EXPECT_EQ(keys(m.cleanup()), categoryIds(m, false));
    EXPECT_EQ(m.cleanup().at("caches").bytes(), allocated(h / ".cache/thumbnails/a.png"));

    QSignalSpy busyChanges(&m, &StorageModel::cleanupBusyChanged);
    m.autoScan(); // everything it may scan has a result
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(busyChanges.count(), 0);

    busy->clear();
    m.rescanCleanup(); // guarded categories without a scan stay unscanned
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(*busy, categoryIds(m, false));

    m.scanCategory(*m.category("trash"));
    ASSERT_TRUE(settle(m));
    busy->clear();
    m.rescanCleanup();
    ASSERT_TRUE(settle(m));
    auto expected = categoryIds(m, false);
    expected.insert("trash");
    EXPECT_EQ(*busy, expected);
}

TEST(StorageModel, OverlappingRefreshesRecordOneSnapshot) {
    // A slow clock that moves ten seconds a reading: overlapping refreshes, had they run side by
    // side, would each find no snapshot and record one at a different second.
    auto readings = std::make_shared<std::atomic<int>>(0);
    const Date start = Clock::now();
    StorageModelHarness h(600, {}, [readings, start] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return start + 10.0 * readings->fetch_add(1);
    });
    StorageModel& m = *h.model;
    QSignalSpy trends(&m, &StorageModel::trendChanged);
    m.refreshCapacity(); // no history yet: the capacity only
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(trends.count(), 0);
    ASSERT_TRUE(m.capacity());

    auto history = std::make_shared<HistoryStore>(h.dir / "history.sqlite");
    m.setHistory(history);
    m.refreshCapacity();
    m.refreshCapacity();
    m.refreshCapacity();
    ASSERT_TRUE(settle(m));
    const auto stored = history->storageSeries("/", 0);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NEAR(static_cast<double>(stored[0].bytes), static_cast<double>(m.capacity()->used()), 1e9);
    EXPECT_EQ(m.trend(), stored);
}

TEST(StorageModel, ASnapshotOfTheLastSixHoursIsKept) {
    struct Case { double age; size_t rows; };
    for (const auto& c : std::vector<Case>{{100, 1}, {21'000, 1}, {22'000, 2}, {8'000'000, 2}}) {
        StorageModelHarness h;
        auto history = std::make_shared<HistoryStore>(h.dir / "history.sqlite");
        const Date then = Clock::now() - c.age;
        history->recordStorage("/", 12'345, then);
        h.model->setHistory(history);
        h.model->refreshCapacity();
        ASSERT_TRUE(settle(*h.model));
        EXPECT_EQ(history->storageSeries("/", 0).size(), c.rows) << c.age;
        // The trend covers 90 days: a snapshot older than that is not in it.
        const bool inTrend = c.age < 7'776'000;
        EXPECT_EQ(h.model->trend().size(), c.rows - (inTrend ? 0 : 1)) << c.age;
        if (inTrend) {
            EXPECT_EQ(h.model->trend().front().bytes, 12'345u);
        }
    }
}

TEST(StorageModel, OpenListsOnDemandAndReusesListings) {
    StorageModelHarness h;
    fs::create_directories(h / "Empty");
    allocate(h / "Full/a.bin", 50'000);
    StorageModel& m = *h.model;
    EXPECT_EQ(m.entries(h / "Empty"), std::nullopt);

    m.open(h / "Empty", false);
    EXPECT_TRUE(m.loading().contains(h / "Empty"));
    m.open(h / "Empty", true); // already being listed
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.entries(h / "Empty"), std::vector<FolderEntry>{});
    EXPECT_EQ(m.explorerPath(), h / "Empty");

    m.open(h / "Full", false);
    ASSERT_TRUE(settle(m));
    allocate(h / "Full/b.bin", 70'000);
    QSignalSpy loading(&m, &StorageModel::loadingChanged);
    m.open(h / "Full", false); // cached: shown as it was
    EXPECT_EQ(loading.count(), 0);
    EXPECT_EQ(m.entries(h / "Full")->size(), 1u);
    m.open(h / "Full", true);
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.entries(h / "Full")->size(), 2u);
}

TEST(StorageModel, AppsLoadOnceAndFolderScansOneAtATime) {
    StorageModelHarness h;
    allocate(h.dir / "root/opt/editor/editor", 2'000'000);
    allocate(h / "Downloads/big.iso", 3'000'000);
    allocate(h / "Downloads/small.txt", 10'000);
    StorageModel& m = *h.model;

    m.loadApps();
    ASSERT_TRUE(settle(m));
    ASSERT_TRUE(m.apps());
    ASSERT_EQ(m.apps()->size(), 1u);
    EXPECT_EQ(m.apps()->front().name, "editor");
    QSignalSpy appsLoading(&m, &StorageModel::appsLoadingChanged);
    m.loadApps();
    EXPECT_EQ(appsLoading.count(), 0);

    QSignalSpy busy(&m, &StorageModel::folderBusyChanged);
    m.scanFolder(h / "Downloads");
    m.scanFolder(h / "Downloads");
    EXPECT_EQ(busy.count(), 1);
    ASSERT_TRUE(settle(m));
    const auto& downloads = m.folderScans().at(h / "Downloads");
    ASSERT_EQ(downloads.largest.size(), 1u); // folder scans keep files from 1 MB
    EXPECT_EQ(downloads.largest[0].path, h / "Downloads/big.iso");
    EXPECT_TRUE(m.folderBusy().empty());
}

// What a list hands over of the item at the path as it stands now.
ItemIdentity seenAt(const std::string& path) { return ItemIdentity::at(path).value_or(ItemIdentity{}); }

TEST(StorageModel, RemovalIsConfirmedThenReportedAndPruned) {
    StorageModelHarness h;
    fillHome(h);
    StorageModel& m = *h.model;
    m.analyze();
    ASSERT_TRUE(settle(m));
    const std::string iso = h / "Downloads/image.iso";
    const uint64_t isoBytes = allocated(iso);
    const uint64_t downloadsBefore = rowBytes(*m.entries(h.home), h / "Downloads");
    const Removable item{.path = iso, .name = "image.iso", .bytes = isoBytes, .chosen = seenAt(iso)};

    m.remove({}, "row");
    EXPECT_TRUE(h.confirmer->asked.empty());

    m.setOutcome(Outcome{.message = "Earlier"});
    m.remove({item}, "row"); // cancelled: nothing happens
    m.remove({item}, "row"); // clicked again before the question is up: asked once all the same
    ASSERT_TRUE(settle(m));
    EXPECT_TRUE(fs::exists(iso));
    EXPECT_EQ(m.outcome()->message, "Earlier");
    ASSERT_EQ(h.confirmer->asked.size(), 1u);
    EXPECT_EQ(h.confirmer->asked[0].message, "Remove \u201Cimage.iso\u201D?");

    h.confirmer->answers = {0}; // Move to Trash
    std::vector<std::string> told;
    QObject::connect(&m, &StorageModel::outcomeChanged, &m, [&told] { told.push_back("outcome"); });
    QObject::connect(&m, &StorageModel::scanChanged, &m, [&told] { told.push_back("rows"); });
    m.remove({item}, "row");
    ASSERT_TRUE(settle(m));
    // The outcome, whose line takes the keyboard, comes before the rows that held it go.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), "outcome");
    EXPECT_FALSE(fs::exists(iso));
    EXPECT_TRUE(fs::exists(h.trash("image.iso")));
    EXPECT_EQ(m.outcome(), (Outcome{.message = "Moved 26 MB to the Trash \u2014 empty it to reclaim the space.",
                                    .offersEmptyTrash = true}));
    for (const auto& e : m.scan()->largest) EXPECT_NE(e.path, iso);
    EXPECT_FALSE(hasRow(*m.entries(h / "Downloads"), iso));
    EXPECT_EQ(rowBytes(*m.entries(h.home), h / "Downloads"), downloadsBefore - isoBytes);
    // Something went to the Trash: its category was measured again.
    ASSERT_TRUE(m.cleanup().contains("trash"));
    EXPECT_TRUE(hasRow(m.cleanup().at("trash").entries, h.trash("image.iso")));
}

// A removal and an emptying of the Trash say they are under way from the moment they are
// confirmed until their outcome replaces that, however long they are held (here at a step of
// theirs, as a volume that doesn't answer holds one for seconds); another removal asked for
// meanwhile is asked, done and reported all the same.
TEST(StorageModel, WhatIsUnderWayIsShownUntilItsOutcome) {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    const std::string held = allocate(h / "Documents/held.txt", 4'000);
    const std::string other = allocate(h / "Documents/other.txt", 4'000);
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    AtRemovalMoments hold([&](TreeRemoval::Moment moment, int, const char* name) {
        // The held item's first look, and the emptying's first listing.
        if (!(moment == TreeRemoval::Moment::looked && std::string(name) == held) && moment != TreeRemoval::Moment::listed)
            return;
        std::unique_lock waiting(lock);
        opened.wait(waiting, [&] { return open; });
    });
    auto release = [&] {
        std::lock_guard hold(lock);
        open = true;
        opened.notify_all();
    };
    auto shows = [&](const std::string& message) {
        return waitFor([&] {
            QCoreApplication::processEvents();
            return m.outcome() && m.outcome()->message == message;
        });
    };

    h.confirmer->answers = {0, 1}; // Move to Trash, then Delete Immediately
    m.remove({{.path = held, .name = "held.txt", .bytes = allocated(held), .chosen = seenAt(held)}});
    const Outcome moving{.message = "Moving \u201Cheld.txt\u201D to the Trash\u2026", .working = true};
    ASSERT_TRUE(shows(moving.message));
    EXPECT_TRUE(m.outcome()->working);
    m.remove({{.path = other, .name = "other.txt", .bytes = allocated(other), .chosen = seenAt(other)}});
    EXPECT_TRUE(shows("Freed " + Formatters::storage(4'096) + "."));
    EXPECT_FALSE(fs::exists(other));
    EXPECT_TRUE(fs::exists(held));
    // Each keeps its own line: the first one's is still under way beside the second one's outcome.
    ASSERT_EQ(m.outcomes().size(), 2u);
    EXPECT_EQ(m.outcomes()[0].outcome, moving);
    EXPECT_EQ(m.outcomes()[1].outcome, (Outcome{.message = "Freed " + Formatters::storage(4'096) + "."}));
    release();
    ASSERT_TRUE(settle(m));
    // Its own outcome replaces its line, and the older outcome goes.
    ASSERT_EQ(m.outcomes().size(), 1u);
    EXPECT_EQ(m.outcome(), (Outcome{.message = "Moved 4 KB to the Trash \u2014 empty it to reclaim the space.",
                                    .offersEmptyTrash = true}));

    {
        std::lock_guard shut(lock);
        open = false;
    }
    h.confirmer->answers = {0};
    m.emptyTrash();
    ASSERT_TRUE(shows("Emptying the Trash\u2026"));
    release();
    ASSERT_TRUE(settle(m));
    ASSERT_TRUE(m.outcome());
    EXPECT_FALSE(m.outcome()->working);
    EXPECT_TRUE(m.outcome()->message.starts_with("Emptied the Trash")) << m.outcome()->message;
}

// The window's road: a row of the explorer is chosen, and while its question is open another
// program puts something else at the name, a folder of files where a file was, another folder
// where a folder was. Neither answer removes it: the outcome names the item, nothing went to the
// Trash, and the row is still listed.
TEST(StorageModel, AnItemChangedWhileItsQuestionWasOpenIsLeftAlone) {
    struct Meanwhile : Confirmer {
        std::function<void()> swap;
        size_t answer = 0;
        std::optional<size_t> confirm(const ConfirmRequest&) override {
            swap();
            return answer;
        }
    };
    for (const bool folder : {false, true})
        for (const size_t answer : {0u, 1u}) { // Move to Trash, Delete Immediately
            SCOPED_TRACE(std::string(folder ? "a folder" : "a file") + (answer == 0 ? ", to the Trash" : ", for good"));
            auto confirmer = std::make_shared<Meanwhile>();
            StorageModelHarness h(600, confirmer);
            const std::string chosen = h / "Downloads/big.iso";
            if (folder) allocate(chosen + "/part.bin", 3'000'000);
            else allocate(chosen, 3'000'000);
            StorageModel& m = *h.model;
            m.open(h / "Downloads", false);
            ASSERT_TRUE(settle(m));
            const auto rows = *m.entries(h / "Downloads");
            const auto row = std::find_if(rows.begin(), rows.end(), [&](const FolderEntry& e) { return e.path == chosen; });
            ASSERT_NE(row, rows.end());
            confirmer->answer = answer;
            confirmer->swap = [&] {
                fs::rename(chosen, h / "moved");
                for (int i = 0; i < 1000; ++i) allocate(chosen + "/theirs" + std::to_string(i), 4'096);
            };

            m.remove({{.path = row->path, .name = row->name, .bytes = row->bytes, .chosen = row->chosen()}}, "Explorer");
            ASSERT_TRUE(settle(m));
            EXPECT_EQ(m.outcome(), (Outcome{.message = "1 couldn't be removed (big.iso: Changed since it was listed).",
                                            .isError = true}));
            std::error_code gone;
            EXPECT_EQ(std::distance(fs::directory_iterator(chosen, gone), fs::directory_iterator()), 1000);
            EXPECT_TRUE(!fs::exists(h.trash()) || fs::is_empty(h.trash()));
            EXPECT_TRUE(hasRow(*m.entries(h / "Downloads"), chosen));
        }
}

// A folder deleted part-way (a file in it pinned immutable, which not even root may delete):
// the outcome says what went and what stayed, the explorer's rows above lose what went, its own
// listing is read again, and the cleanup category holding it is measured again.
TEST(StorageModel, AFolderDeletedPartWayIsShownAsItIsNow) {
    StorageModelHarness h;
    const std::string folder = h / ".cache/go-build";
    uint64_t freed = 0;
    for (int i = 0; i < 8; ++i) freed += allocated(allocate(folder + "/src/f" + std::to_string(i), 200'000));
    const std::string pinned = allocate(folder + "/stuck/pinned", 100'000);
    const Pin pin{pinned};
    if (!pin.set(true)) GTEST_SKIP() << "this file system cannot pin a file";

    StorageModel& m = *h.model;
    m.scanCategory(*m.category("caches"));
    m.open(h / ".cache", false);
    ASSERT_TRUE(settle(m));
    m.open(folder, false);
    ASSERT_TRUE(settle(m));
    const uint64_t before = rowBytes(*m.entries(h / ".cache"), folder);
    ASSERT_TRUE(hasRow(m.cleanup().at("caches").entries, folder));

    h.confirmer->answers = {1}; // Delete Immediately
    const auto cached = m.items(*m.category("caches"));
    const auto item = std::find_if(cached.begin(), cached.end(), [&](const Removable& r) { return r.path == folder; });
    ASSERT_NE(item, cached.end());
    m.remove({{.path = folder, .name = "go-build", .bytes = before, .chosen = item->chosen}});
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.outcome(), (Outcome{.message = "go-build: " + Formatters::storage(freed) +
                                               " freed; 2 folders and 1 file stayed: Something in it is immutable "
                                               "and can't be deleted; an administrator can clear that with chattr -i.",
                                    .isWarning = true}));
    EXPECT_EQ(rowBytes(*m.entries(h / ".cache"), folder), before - freed);
    ASSERT_TRUE(m.entries(folder));
    EXPECT_EQ(m.entries(folder)->size(), 1u);
    EXPECT_TRUE(hasRow(*m.entries(folder), folder + "/stuck"));
    EXPECT_EQ(rowBytes(m.cleanup().at("caches").entries, folder), allocated(pinned));
}

namespace {

// Blocks the calling thread until `done` holds, at most a minute, running no events.
bool blockUntil(const std::function<bool()>& done) {
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1); !done();) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

// The program quits while two removals work. One deleting a folder is still going when the jobs'
// time is up (held as it reaches the folder's second subfolder), so it stops between two entries
// and the folder stands under its own name again; the other ended in time, but the page never
// showed how. The next start says how both ended, once, when the storage page is shown.
TEST(StorageModel, WhatRemovalsDidAsTheProgramQuitIsSaidAtTheNextStart) {
    StorageModelHarness h;
    const std::string old = h / "Downloads/Old";
    const std::string done = allocate(h / "Downloads/done.iso", 100'000);
    allocate(old + "/one/a.bin", 100'000);
    allocate(old + "/two/b.bin", 100'000);
    const uint64_t each = allocated(done);
    StorageModel& m = *h.model;
    std::atomic<bool> oldHeld = false;
    std::atomic<bool> doneHeld = false;
    std::atomic<bool> doneReleased = false;
    int listed = 0; // on the one worker deleting the folder
    {
        AtRemovalMoments quit([&](TreeRemoval::Moment moment, int, const char* name) {
            if (moment == TreeRemoval::Moment::looked && name == done) {
                doneHeld = true;
                blockUntil([&] { return doneReleased.load(); });
            } else if (moment == TreeRemoval::Moment::listed && ++listed == 3) {
                oldHeld = true;
                blockUntil([&] { return m.stoppingRemovals(); });
            }
        });
        h.confirmer->answers = {1, 1}; // Delete Immediately, twice
        m.remove({{.path = old, .name = "Old", .bytes = 2 * each, .chosen = seenAt(old)}});
        ASSERT_TRUE(waitFor([&] { return oldHeld.load(); }));
        m.remove({{.path = done, .name = "done.iso", .bytes = each, .chosen = seenAt(done)}});
        ASSERT_TRUE(waitFor([&] { return doneHeld.load(); }));
        // From here no event runs: the page never hears of either.
        doneReleased = true;
        ASSERT_TRUE(blockUntil([&] { return !fs::exists(done); }));
        EXPECT_TRUE(m.settle(60, 60)); // stopped at once, then waited for
    }
    EXPECT_TRUE(m.stoppingRemovals());
    EXPECT_TRUE(m.outcome() && m.outcome()->working) << "the page only saw them under way";
    EXPECT_EQ(fs::exists(old + "/one/a.bin") + fs::exists(old + "/two/b.bin"), 1);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(h / "Downloads")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"Old"});

    const auto next = [&h] {
        return std::make_unique<StorageModel>(StorageModel::Setup{.env = Env::make(h.home), .confirmer = h.confirmer,
                                                                   .systemRoot = {.path = h.dir / "root"}});
    };
    h.model = next();
    h.model->autoScan();
    ASSERT_TRUE(settle(*h.model));
    EXPECT_EQ(h.model->outcome(),
              (Outcome{.message = "When Quillmere last quit, removals were under way. Old: " + Formatters::storage(each) +
                                  " freed; the removal was stopped there, and the rest of it stayed. Freed " +
                                  Formatters::storage(each) + ".",
                       .isWarning = true}));
    h.model = next();
    h.model->autoScan();
    ASSERT_TRUE(settle(*h.model));
    EXPECT_EQ(h.model->outcome(), std::nullopt) << "said once";
}

// The program quits while the Trash is being emptied (held as it looks at its 50th file of 200):
// the emptying stops between two entries, and the next start says what it erased and what stayed.
// One that ended within the quit's wait, which the page never showed, is said the same way.
TEST(StorageModel, WhatEmptyingTheTrashDidAsTheProgramQuitIsSaidAtTheNextStart) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "ended in time");
        StorageModelHarness h;
        constexpr int kFiles = 200, kReached = 50;
        for (int i = 0; i < kFiles; ++i) allocate(h / ("Downloads/f" + std::to_string(i)), 4'000);
        StorageModel& m = *h.model;
        h.confirmer->answers = {0}; // Move to Trash
        std::vector<Removable> items;
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = h / ("Downloads/f" + std::to_string(i));
            items.push_back({.path = path, .name = "f" + std::to_string(i), .bytes = allocated(path), .chosen = seenAt(path)});
        }
        m.remove(items);
        ASSERT_TRUE(settle(m));
        const uint64_t each = allocated(h.trash("f0"));

        std::atomic<bool> held = false;
        std::atomic<bool> released = false;
        int looked = 0; // on the one worker emptying the Trash
        {
            AtRemovalMoments quit([&](TreeRemoval::Moment moment, int, const char*) {
                if (moment != TreeRemoval::Moment::looked || ++looked != kReached) return;
                held = true;
                blockUntil([&] { return stopped ? m.stoppingRemovals() : released.load(); });
            });
            h.confirmer->answers = {0}; // Empty Trash
            m.emptyTrash();
            ASSERT_TRUE(waitFor([&] { return held.load(); }));
            // From here no event runs: the page never hears how it ends.
            released = true;
            EXPECT_TRUE(m.settle(60, stopped ? 60 : 0));
        }
        EXPECT_EQ(m.stoppingRemovals(), stopped);
        EXPECT_EQ(DirList::names(h.trash()).size(), stopped ? static_cast<size_t>(kFiles - kReached) : 0u);

        h.model = std::make_unique<StorageModel>(StorageModel::Setup{
            .env = Env::make(h.home), .confirmer = h.confirmer, .systemRoot = {.path = h.dir / "root"}});
        h.model->autoScan();
        ASSERT_TRUE(settle(*h.model));
        const std::string lead = "When Quillmere last quit, the Trash was being emptied. ";
        if (!stopped) {
            EXPECT_EQ(h.model->outcome(),
                      (Outcome{.message = lead + "Emptied the Trash and freed " + Formatters::storage(kFiles * each) + "."}));
            continue;
        }
        EXPECT_EQ(h.model->outcome(),
                  (Outcome{.message = lead + fmt::format("Emptying the Trash was stopped part-way, and {} items stayed "
                                                         "in it. Freed {} from the Trash.",
                                                         kFiles - kReached, Formatters::storage(kReached * each)),
                           .isWarning = true}));
    }
}

// The kept file may have been damaged: what is sound in it is said, the rest is dropped, and neither
// the start that reads it nor the quit that adds to it stops the program.
TEST(StorageModel, ADamagedFileOfUnshownRemovalsSaysWhatIsSound) {
    const std::string kept = "home/.local/share/Quillmere/unshown-removals.json";
    const std::string quit = "When Quillmere last quit, ";
    const std::string mixed = R"([{"message": 5}, {"message": "Freed 1 kB.", "isWarning": true}, "Freed 3 kB.",
                                  {"message": "Moved 2 kB to the Trash.", "isError": "true", "offersEmptyTrash": true}])";
    const struct {
        const char* name;
        std::string text;
        std::optional<Outcome> said;
    } cases[] = {
        {"flags of other types", R"([{"message": "Freed 1 kB.", "isError": 1, "isWarning": "yes", "offersEmptyTrash": null}])",
         Outcome{.message = quit + "a removal was under way. Freed 1 kB."}},
        {"a message of another type", R"([{"message": 5, "isError": true}])", std::nullopt},
        {"no message", R"([{"isWarning": true}])", std::nullopt},
        {"entries that are not objects", R"(["Freed 1 kB.", 3, null, [true]])", std::nullopt},
        {"not a list", R"({"message": "Freed 1 kB."})", std::nullopt},
        {"not JSON", R"([{"message": "Freed 1 kB.")", std::nullopt},
        {"empty", "", std::nullopt},
        {"sound entries beside damaged ones", mixed,
         Outcome{.message = quit + "removals were under way. Freed 1 kB. Moved 2 kB to the Trash.",
                 .isWarning = true, .offersEmptyTrash = true}},
    };
    for (const auto& c : cases) {
        StorageModelHarness h;
        h.dir.write(kept, c.text);
        h.model->autoScan();
        ASSERT_TRUE(settle(*h.model)) << c.name;
        EXPECT_EQ(h.model->outcome(), c.said) << c.name;
    }

    // A removal the page never heard of, kept as the program quits beside the damaged entries.
    StorageModelHarness h;
    h.dir.write(kept, mixed);
    const std::string done = allocate(h / "Downloads/done.iso", 100'000);
    const uint64_t bytes = allocated(done);
    std::atomic<bool> held = false;
    std::atomic<bool> released = false;
    {
        AtRemovalMoments hold([&](TreeRemoval::Moment moment, int, const char* name) {
            if (moment == TreeRemoval::Moment::looked && name == done) {
                held = true;
                blockUntil([&] { return released.load(); });
            }
        });
        h.confirmer->answers = {1}; // Delete Immediately
        h.model->remove({{.path = done, .name = "done.iso", .bytes = bytes, .chosen = seenAt(done)}});
        ASSERT_TRUE(waitFor([&] { return held.load(); }));
        // From here no event runs.
        released = true;
        EXPECT_TRUE(h.model->settle(60, 60));
    }
    h.model = std::make_unique<StorageModel>(StorageModel::Setup{
        .env = Env::make(h.home), .confirmer = h.confirmer, .systemRoot = {.path = h.dir / "root"}});
    h.model->autoScan();
    ASSERT_TRUE(settle(*h.model));
    // The damaged file's entries came from an earlier quit than this one's.
    EXPECT_EQ(h.model->outcome(),
              (Outcome{.message = "When Quillmere quit earlier, removals were under way. Freed 1 kB. Moved 2 kB to the "
                                  "Trash. Freed " + Formatters::storage(bytes) + ".",
                       .isWarning = true,
                       .offersEmptyTrash = true}));
}

TEST(StorageModel, ItemsInTheTrashAreDeletedForGoodWithoutARescan) {
    StorageModelHarness h;
    std::vector<Removable> items;
    for (int i = 1; i <= 7; ++i) {
        const std::string path = allocate(h / ("Downloads/f" + std::to_string(i)), 1'000'000);
        items.push_back({.path = path, .name = "f" + std::to_string(i), .bytes = allocated(path), .chosen = seenAt(path)});
    }
    StorageModel& m = *h.model;
    h.confirmer->answers = {0};
    m.remove(items);
    ASSERT_TRUE(settle(m));
    const auto trashed = m.items(*m.category("trash"));
    ASSERT_EQ(trashed.size(), 7u);
    EXPECT_FALSE(trashed[0].safe);

    QSignalSpy busy(&m, &StorageModel::cleanupBusyChanged);
    h.confirmer->answers = {0}; // Delete Permanently
    m.remove(trashed);
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(h.confirmer->asked.back().message, "Delete 7 items permanently?");
    EXPECT_TRUE(fs::is_empty(h.trash()));
    EXPECT_TRUE(fs::is_empty(h / ".local/share/Trash/info"));
    EXPECT_FALSE(m.outcome()->offersEmptyTrash);
    EXPECT_TRUE(m.outcome()->message.starts_with("Freed ")) << m.outcome()->message;
    EXPECT_EQ(busy.count(), 0); // nothing went to the Trash
    EXPECT_TRUE(m.cleanup().at("trash").entries.empty()); // pruned instead
}

// The explorer in a link to the Trash's files (~/Downloads/tl): what is chosen there lies in the
// Trash, and the question and the removal both know it. Beside an ordinary file, Move to Trash
// takes the file and leaves the trashed item where it is, with its info, naming it; alone, it
// is asked about as an item of the Trash and deleted for good with its info.
TEST(StorageModel, AnItemReachedThroughALinkIntoTheTrashIsAskedAboutAndRemovedAsOne) {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    const std::string pdf = allocate(h / "Downloads/e.pdf", 504'000);
    const std::string zip = allocate(h / "Downloads/other.zip", 2'000'000);
    h.confirmer->answers = {0};
    m.remove({{.path = pdf, .name = "e.pdf", .bytes = allocated(pdf), .chosen = seenAt(pdf)}});
    ASSERT_TRUE(settle(m));
    ASSERT_TRUE(fs::exists(h.trash("e.pdf")));
    fs::create_directory_symlink(h.trash(), h / "Downloads/tl");
    const std::string viaLink = h / "Downloads/tl/e.pdf";
    const std::string info = h.data + "/Trash/info/e.pdf.trashinfo";
    const Removable chosen{
        .path = viaLink, .name = "e.pdf", .bytes = allocated(viaLink), .chosen = *ItemIdentity::at(viaLink)};

    h.confirmer->answers = {0}; // Move to Trash
    m.remove({chosen, {.path = zip, .name = "other.zip", .bytes = 2'000'000, .chosen = *ItemIdentity::at(zip)}});
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(h.confirmer->asked.back().message, "Remove 2 items?");
    EXPECT_TRUE(h.confirmer->asked.back().informative.ends_with(
        "1 of these is already in the Trash: Move to Trash leaves it there, Delete Immediately erases it for good."));
    EXPECT_EQ(m.outcome(), (Outcome{.message = "Moved 2 MB to the Trash \u2014 empty it to reclaim the space. "
                                               "\u201Ce.pdf\u201D is already in the Trash.",
                                    .offersEmptyTrash = true}));
    EXPECT_TRUE(fs::exists(h.trash("e.pdf")));
    EXPECT_TRUE(fs::exists(info));
    EXPECT_TRUE(fs::exists(h.trash("other.zip")));

    h.confirmer->answers = {0}; // Delete Permanently
    m.remove({chosen});
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(h.confirmer->asked.back().message, "Delete \u201Ce.pdf\u201D permanently?");
    EXPECT_FALSE(fs::exists(h.trash("e.pdf")));
    EXPECT_FALSE(fs::exists(info));
    EXPECT_TRUE(m.outcome()->message.starts_with("Freed ")) << m.outcome()->message;
}

// The link is turned to the Trash's files while the question is open, after it was judged to
// lead elsewhere: Move to Trash still erases nothing there, as the removal judges again.
TEST(StorageModel, MoveToTrashErasesNothingThatALinkTurnedToTheTrashWhileAsked) {
    struct TurningConfirmer : ScriptedConfirmer {
        std::function<void()> whileAsked;
        std::optional<size_t> confirm(const ConfirmRequest& request) override {
            if (whileAsked) whileAsked();
            return ScriptedConfirmer::confirm(request);
        }
    };
    auto confirmer = std::make_shared<TurningConfirmer>();
    StorageModelHarness h(600, confirmer);
    StorageModel& m = *h.model;
    const std::string pdf = allocate(h / "Downloads/e.pdf", 504'000);
    confirmer->answers = {0};
    m.remove({{.path = pdf, .name = "e.pdf", .bytes = allocated(pdf), .chosen = seenAt(pdf)}});
    ASSERT_TRUE(settle(m));
    allocate(h / "Documents/e.pdf", 100'000);
    fs::create_directory_symlink(h / "Documents", h / "Downloads/tl");
    const std::string info = h.data + "/Trash/info/e.pdf.trashinfo";
    ASSERT_TRUE(fs::exists(info));

    confirmer->whileAsked = [&h] {
        fs::remove(h / "Downloads/tl");
        fs::create_directory_symlink(h.trash(), h / "Downloads/tl");
    };
    confirmer->answers = {0}; // Move to Trash
    // Listed as the file in Documents; what the name leads to once the question is answered is
    // another item, the one in the Trash.
    m.remove({{.path = h / "Downloads/tl/e.pdf", .name = "e.pdf", .bytes = 100'000,
               .chosen = seenAt(h / "Downloads/tl/e.pdf")}});
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(confirmer->asked.back().message, "Remove \u201Ce.pdf\u201D?");
    EXPECT_EQ(m.outcome()->message, "1 couldn't be removed (e.pdf: Changed since it was listed).");
    EXPECT_EQ(fs::file_size(h.trash("e.pdf")), 504'000u);
    EXPECT_TRUE(fs::exists(info));
    EXPECT_TRUE(fs::exists(h / "Documents/e.pdf"));
}

// A link moved to the Trash is said to have gone there, by its name, and the Trash is measured again.
TEST(StorageModel, ALinkMovedToTheTrashIsSaidToHaveGoneThere) {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    allocate(h / "Downloads/target.bin", 300'000);
    const std::string alias = h / "Downloads/alias";
    fs::create_symlink("target.bin", alias);
    QSignalSpy busy(&m, &StorageModel::cleanupBusyChanged);
    h.confirmer->answers = {0}; // Move to Trash
    m.remove({{.path = alias, .name = "alias", .bytes = allocated(alias), .chosen = *ItemIdentity::at(alias)}});
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.outcome(), (Outcome{.message = "Moved \u201Calias\u201D to the Trash.", .offersEmptyTrash = true}));
    EXPECT_TRUE(fs::is_symlink(h.trash("alias")));
    EXPECT_TRUE(fs::exists(h / "Downloads/target.bin"));
    EXPECT_GT(busy.count(), 0);
    EXPECT_TRUE(m.cleanup().contains("trash"));
}

// A home under a linked parent (/home -> var/home): what the screens offer goes, to the Trash and
// out of it, and an item in the Trash written from where it really is is asked about as what it
// is, deleted for good.
TEST(StorageModel, AHomeReachedThroughALinkRemovesWhatItOffers) {
    TempDir dir;
    const std::string base = fs::canonical(dir.path()).string();
    const std::string real = base + "/var/home/u", given = base + "/home/u";
    fs::create_directories(real);
    fs::create_directory_symlink("var/home", base + "/home");
    fs::create_directories(base + "/root");
    auto confirmer = std::make_shared<ScriptedConfirmer>();
    StorageModel m(
        StorageModel::Setup{.env = Env::make(given), .confirmer = confirmer, .systemRoot = {.path = base + "/root"}});
    const std::string iso = allocate(real + "/Downloads/image.iso", 2'000'000);

    for (const auto& path : {given + "/Downloads/image.iso", iso}) EXPECT_TRUE(m.removable(path)) << path;
    for (const auto& path : {given + "/.ssh", real + "/.ssh", real + "/Downloads"})
        EXPECT_FALSE(m.removable(path)) << path;

    confirmer->answers = {0}; // Move to Trash
    m.remove({{.path = given + "/Downloads/image.iso", .name = "image.iso", .bytes = 2'000'000, .chosen = seenAt(iso)}});
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.outcome(), (Outcome{.message = "Moved 2 MB to the Trash \u2014 empty it to reclaim the space.",
                                    .offersEmptyTrash = true}));
    const std::string trashed = real + "/.local/share/Trash/files/image.iso";
    ASSERT_TRUE(fs::exists(trashed));

    confirmer->answers = {0}; // Delete Permanently
    m.remove({{.path = trashed, .name = "image.iso", .bytes = 2'000'000, .chosen = seenAt(trashed)}});
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(confirmer->asked.back().message, "Delete \u201Cimage.iso\u201D permanently?");
    EXPECT_FALSE(fs::exists(trashed));
    EXPECT_TRUE(m.outcome()->message.starts_with("Freed ")) << m.outcome()->message;
}

TEST(StorageModel, EmptyTrashReportsWhatItHeldWhenErased) {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    const std::string doc = allocate(h / "Documents/old.odt", 2'000'000);
    h.confirmer->answers = {0};
    m.remove({{.path = doc, .name = "old.odt", .bytes = allocated(doc), .chosen = seenAt(doc)}});
    ASSERT_TRUE(settle(m));
    const uint64_t known = m.cleanup().at("trash").bytes();
    ASSERT_GT(known, 0u);
    // Trashed behind the model's back: the last scan no longer tells the whole size, and the
    // question states what the Trash holds as it asks, as the Trash row then does.
    const std::string late = allocate(h.trash("late.bin"), 3'000'000);
    const uint64_t held = known + allocated(late);

    m.emptyTrash(); // cancelled
    ASSERT_TRUE(settle(m));
    EXPECT_TRUE(fs::exists(late));
    EXPECT_EQ(h.confirmer->asked.back().informative,
              Formatters::storage(held) + " will be erased for good. This can't be undone.");
    EXPECT_EQ(m.cleanup().at("trash").bytes(), held);

    h.confirmer->answers = {0};
    m.emptyTrash();
    ASSERT_TRUE(settle(m));
    EXPECT_TRUE(fs::is_empty(h.trash()));
    EXPECT_TRUE(fs::is_empty(h / ".local/share/Trash/info"));
    EXPECT_EQ(m.outcome(), (Outcome{.message = "Emptied the Trash and freed " + Formatters::storage(held) + "."}));
    EXPECT_TRUE(m.cleanup().at("trash").entries.empty());
}

// A Trash of more items than a folder's listing shows: its row holds them all, the question
// states the whole size, and the outcome frees the same.
TEST(StorageModel, TheWholeTrashIsCountedAndAskedAbout) {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    uint64_t whole = 0;
    for (int i = 0; i < 2000; ++i)
        whole += allocated(allocate(h.trash("item" + std::to_string(i)), i < 100 ? 64'000 : 8'192));
    m.scanCategory(*m.category("trash"));
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.items(*m.category("trash")).size(), 2000u);
    EXPECT_EQ(m.cleanup().at("trash").bytes(), whole);

    h.confirmer->answers = {0};
    m.emptyTrash();
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(h.confirmer->asked.back().informative,
              Formatters::storage(whole) + " will be erased for good. This can't be undone.");
    EXPECT_EQ(m.outcome(), (Outcome{.message = "Emptied the Trash and freed " + Formatters::storage(whole) + "."}));
    EXPECT_TRUE(fs::is_empty(h.trash()));
}

// XDG_DATA_HOME outside home: the Trash there is emptied like one inside it.
TEST(StorageModel, EmptiesATrashOutsideHome) {
    StorageModelHarness h(600, {}, Clock::now, "data");
    StorageModel& m = *h.model;
    const std::string doc = allocate(h / "Documents/old.odt", 100'000);
    const std::string tree = allocate(h / "build/out/a.o", 100'000);
    h.confirmer->answers = {0};
    m.remove({{.path = doc, .name = "old.odt", .bytes = allocated(doc), .chosen = seenAt(doc)},
              {.path = h / "build", .name = "build", .bytes = allocated(tree), .chosen = seenAt(h / "build")}});
    ASSERT_TRUE(settle(m));
    ASSERT_TRUE(fs::exists(h.trash("old.odt")));
    ASSERT_FALSE(h.trash().starts_with(h.home + "/"));

    h.confirmer->answers = {0};
    m.emptyTrash();
    ASSERT_TRUE(settle(m));
    EXPECT_TRUE(fs::is_empty(h.trash()));
    EXPECT_TRUE(fs::is_empty(h.data + "/Trash/info"));
    ASSERT_TRUE(m.outcome());
    EXPECT_TRUE(m.outcome()->message.starts_with("Emptied the Trash")) << m.outcome()->message;
}

// Emptying the Trash leaves an item it can't erase (a folder holding nothing of any size but a
// pinned file): the Trash row keeps it, and the outcome says why it stayed.
TEST(StorageModel, TheTrashRowKeepsWhatEmptyingLeft) {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    const uint64_t big = allocated(allocate(h.trash("big.iso"), 300'000));
    const Pin pin{allocate(h.trash("oldproj/flag"), 0)};
    if (!pin.set(true)) GTEST_SKIP() << "this file system cannot pin a file";
    m.scanCategory(*m.category("trash"));
    ASSERT_TRUE(settle(m));
    ASSERT_EQ(m.items(*m.category("trash")).size(), 2u);

    h.confirmer->answers = {0};
    m.emptyTrash();
    ASSERT_TRUE(settle(m));
    ASSERT_TRUE(m.outcome());
    EXPECT_TRUE(m.outcome()->isError);
    EXPECT_EQ(m.outcome()->message, "Couldn't empty the Trash: Something in it is immutable and can't be deleted; an "
                                    "administrator can clear that with chattr -i. \u201Coldproj\u201D stayed in the "
                                    "Trash. Freed " +
                                        Formatters::storage(big) + " from the Trash.");
    const auto left = m.items(*m.category("trash"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().path, h.trash("oldproj"));
    EXPECT_EQ(left.front().bytes, 0u);
}

TEST(StorageModel, EmptyingAMissingTrashSucceedsQuietly) {
    StorageModelHarness h;
    h.confirmer->answers = {0};
    h.model->emptyTrash();
    ASSERT_TRUE(settle(*h.model));
    EXPECT_EQ(h.confirmer->asked.back().informative,
              "Everything in the Trash will be erased for good. This can't be undone.");
    EXPECT_EQ(h.model->outcome(), (Outcome{.message = "Emptied the Trash."}));
}

// A model made without a way to ask (a tool, a test) must never remove what nobody confirmed.
// Every question of the model is one at a time: asked again while one is open (Empty Trash
// pressed once more, a removal or a cleanup tool asked for meanwhile), nothing more is asked and
// nothing more happens; the open question's answer is the only one that acts.
TEST(StorageModel, OneQuestionAtATime) {
    // Asks the model for more while its question is open, then answers it.
    struct Meddling : ScriptedConfirmer {
        std::function<void()> meanwhile;
        std::optional<size_t> confirm(const ConfirmRequest& request) override {
            if (auto more = std::exchange(meanwhile, {})) more();
            return ScriptedConfirmer::confirm(request);
        }
    };
    auto confirmer = std::make_shared<Meddling>();
    StorageModelHarness h(600, confirmer);
    StorageModel& m = *h.model;
    const std::string doc = allocate(h / "Documents/old.odt", 100'000);
    const std::string trashed = allocate(h.trash("kept.bin"), 100'000);
    const std::string script = h.dir.write("tools/clean", "#!/bin/sh\ntouch " + h.dir / "ran" + "\n");
    fs::permissions(script, fs::perms::owner_all);
    const CleanupCategory tool{.id = "tool", .name = "tool", .sources = {{.path = h / ".tool"}},
                               .command = CleanupCommand{.title = "Clean tool", .executables = {script}, .detail = "d"}};

    struct Case {
        const char* name;
        std::function<void()> ask;
    };
    const std::vector<Case> asks{{"empty trash", [&] { m.emptyTrash(); }},
                                 {"removal", [&] { m.remove({{.path = doc, .name = "old.odt", .bytes = allocated(doc)}}); }},
                                 {"cleanup tool", [&] { m.runCommand(tool); }}};
    for (const Case& open : asks)
        for (const Case& more : asks) {
            confirmer->asked.clear();
            confirmer->answers = {std::nullopt, 0, 0};
            confirmer->meanwhile = [&] { more.ask(); };
            open.ask();
            ASSERT_TRUE(settle(m));
            EXPECT_EQ(confirmer->asked.size(), 1u) << open.name << ", then " << more.name;
            EXPECT_TRUE(fs::exists(trashed)) << open.name << ", then " << more.name;
            EXPECT_TRUE(fs::exists(doc)) << open.name << ", then " << more.name;
            EXPECT_FALSE(fs::exists(h.dir / "ran")) << open.name << ", then " << more.name;
        }
    confirmer->answers = {0};
    m.emptyTrash(); // the questions are free again
    ASSERT_TRUE(settle(m));
    EXPECT_FALSE(fs::exists(trashed));
}

TEST(StorageModel, WithoutAConfirmerNothingIsRemoved) {
    StorageModelHarness h;
    StorageModel m(StorageModel::Setup{.env = Env::make(h.home), .systemRoot = {.path = h.dir / "root"}});
    const std::string doc = allocate(h / "Documents/keep.odt", 100'000);
    const std::string trashed = allocate(h.trash("kept.bin"), 100'000);
    m.remove({{.path = doc, .name = "keep.odt", .bytes = allocated(doc), .chosen = seenAt(doc)}});
    m.emptyTrash();
    ASSERT_TRUE(settle(m));
    EXPECT_TRUE(fs::exists(doc));
    EXPECT_TRUE(fs::exists(trashed));
    EXPECT_FALSE(m.outcome());
}

TEST(StorageModel, CleanupToolsRunOneAtATime) {
    // Long enough for a shell to start and fail on a loaded machine; the sleeping tool still times out.
    StorageModelHarness h(3);
    StorageModel& m = *h.model;
    auto tool = [&](const std::string& name, const std::string& script) {
        const std::string path = h.dir.write("tools/" + name, "#!/bin/sh\n" + script + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return CleanupCategory{.id = name,
                               .name = name,
                               .sources = {{.path = h / ("." + name)}},
                               .command = CleanupCommand{.title = "Clean " + name, .executables = {path}, .detail = "d"}};
    };
    auto busy = everBusy(m, &StorageModel::cleanupBusyChanged, &StorageModel::cleanupBusy);

    const auto failing = tool("failing", "echo broken pipe; exit 3");
    h.confirmer->answers = {0};
    m.runCommand(failing);
    EXPECT_EQ(m.commandRunning(), "failing");
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.outcome(), (Outcome{.message = "Clean failing failed: broken pipe", .isError = true}));
    EXPECT_EQ(m.commandRunning(), std::nullopt);
    EXPECT_TRUE(busy->contains("failing")); // its category is measured again

    const auto slow = tool("slow", "sleep 30");
    h.confirmer->answers = {0};
    m.runCommand(slow);
    const size_t asked = h.confirmer->asked.size();
    m.runCommand(failing); // a tool is running: no dialog, nothing starts
    EXPECT_EQ(h.confirmer->asked.size(), asked);
    EXPECT_EQ(m.commandRunning(), "slow");
    ASSERT_TRUE(settle(m));
    EXPECT_EQ(m.outcome(), (Outcome{.message = "Clean slow failed: Timed out.", .isError = true}));

    auto missing = failing;
    missing.command->executables = {h.dir / "tools/none"};
    m.runCommand(missing); // cancelled
    EXPECT_FALSE(h.confirmer->asked.back().buttons[0].enabled);
    EXPECT_EQ(m.commandRunning(), std::nullopt);

    auto without = failing;
    without.command.reset();
    const size_t before = h.confirmer->asked.size();
    m.runCommand(without);
    EXPECT_EQ(h.confirmer->asked.size(), before);
}

TEST(StorageModel, ToolsRunAtBackgroundPriority) {
    if (!haveCommand("ionice")) GTEST_SKIP() << "needs ionice (util-linux)";
    StorageModelHarness h;
    const std::string path = h.dir.write("tools/report", "#!/bin/sh\necho $(nice) $(ionice)\n");
    fs::permissions(path, fs::perms::owner_all);
    const CleanupCategory category{.id = "report",
                                   .command = CleanupCommand{.title = "Report", .executables = {path}}};
    h.confirmer->answers = {0};
    h.model->runCommand(category);
    ASSERT_TRUE(settle(*h.model));
    ASSERT_TRUE(h.model->outcome());
    const std::string message = h.model->outcome()->message;
    ASSERT_TRUE(message.starts_with("Report: ")) << message;
    EXPECT_GE(std::stoi(message.substr(8)), 10) << message;
    EXPECT_TRUE(message.ends_with(" best-effort: prio 7")) << message;
}

TEST(StorageModel, EqualWritesStaySilentWhereTheyShould) {
    StorageModelHarness h;
    StorageModel& m = *h.model;
    QSignalSpy outcomes(&m, &StorageModel::outcomeChanged);
    QSignalSpy roots(&m, &StorageModel::explorerRootChanged);
    QSignalSpy selections(&m, &StorageModel::cleanupSelectionChanged);
    m.setOutcome(Outcome{.message = "a"});
    m.setOutcome(Outcome{.message = "a"});
    m.setOutcome(std::nullopt);
    m.setExplorerRoot(h.home);
    m.setCleanupSelection({"/x"});
    m.setCleanupSelection({"/x"});
    EXPECT_EQ(outcomes.count(), 2);
    EXPECT_EQ(roots.count(), 0);
    EXPECT_EQ(selections.count(), 1);
    QSignalSpy history(&m, &StorageModel::historyChanged);
    m.setHistory(nullptr);
    EXPECT_EQ(history.count(), 1);
}
