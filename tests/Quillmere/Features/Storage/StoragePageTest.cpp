#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "App/AppModel.h"
#include "App/Storage/StorageModel.h"
#include "Platform/Linux/ItemIdentity.h"
#include "DesignSystem/Button.h"
#include "Features/Storage/Cleanup/CleanupTab.h"
#include "Features/Storage/Cleanup/SectionRow.h"
#include "Features/Storage/Components/OutcomeBanner.h"
#include "Features/Storage/Components/ScanControls.h"
#include "Features/Storage/Components/StorageTabStrip.h"
#include "Features/Storage/FilesMode.h"
#include "Features/Storage/StoragePage.h"
#include "Features/Storage/StoragePagePresenter.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
#include "support/RemovalMoments.h"
#include "support/ScriptedConfirmer.h"
#include "support/StorageModelHarness.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace P = StoragePagePresenter;

namespace {

CleanupScan scanOf(uint64_t bytes) {
    return {.entries = {{.path = "/x", .name = "x", .bytes = bytes}}};
}

struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model;
    QWidget window;
    StoragePage* page = nullptr;

    explicit Fixture(std::shared_ptr<Confirmer> confirmer = {}) {
        std::filesystem::create_directories(dir / "home/Downloads/inner");
        std::ofstream(dir / "home/Downloads/inner/a.bin") << std::string(5000, 'a');
        auto options = test::modelOptionsIn(dir);
        options.storage.confirmer = std::move(confirmer);
        model = std::make_unique<AppModel>(std::move(options));
        page = new StoragePage(*model, &window);
        window.resize(1240, 800);
        page->resize(window.size());
        window.show();
    }
    ~Fixture() { test::settle(model->storage()); }
    StorageModel& store() { return model->storage(); }
    std::string home() { return dir / "home"; }
};

} // namespace

TEST(StoragePagePresenter, CleanupBadgeCountsSafeCategoriesFromTheThreshold) {
    const auto catalog = CleanupCatalog::make(Env::make("/home/robin"));
    struct Case {
        std::map<std::string, CleanupScan> cleanup;
        std::map<StorageTab, std::string> expected;
    };
    const std::vector<Case> cases{
        {{}, {}},
        {{{"caches", scanOf(99'999'999)}}, {}},
        {{{"caches", scanOf(60'000'000)}, {"logs", scanOf(40'000'000)}}, {{StorageTab::cleanup, "100 MB"}}},
        // Caution and unsafe categories never count, however large.
        {{{"trash", scanOf(9'000'000'000)}, {"docker", scanOf(9'000'000'000)}, {"models", scanOf(9'000'000'000)}}, {}},
        {{{"trash", scanOf(9'000'000'000)}, {"caches", scanOf(99'999'999)}}, {}},
        {{{"pkgcaches", scanOf(1'234'567'890)}}, {{StorageTab::cleanup, "1.23 GB"}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(P::badges(catalog, cases[i].cleanup), cases[i].expected) << i;
}

TEST(StoragePagePresenter, FolderTabsUseTheXdgUserFolders) {
    const std::string text = "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\nXDG_DOCUMENTS_DIR=\"/data/docs\"\n";
    const UserDirs dirs = UserDirsFile::parse(text, "/home/robin");
    EXPECT_EQ(P::downloads(dirs).path, "/home/robin/Téléchargements");
    EXPECT_EQ(P::downloads(dirs).title, "Downloads");
    EXPECT_EQ(P::documents(dirs).path, "/data/docs");
    EXPECT_EQ(P::documents(dirs).symbol, "doc.text");
}

TEST(FilesMode, LabelsAreTheIdentity) {
    for (FilesMode mode : allFilesModes) EXPECT_EQ(filesModeFromString(toString(mode)), mode);
    EXPECT_EQ(toString(FilesMode::old), "Not Opened in a Year");
    EXPECT_EQ(filesModeFromString("largest"), std::nullopt);
    EXPECT_EQ(filesModeFromString(""), std::nullopt);
}

TEST(StoragePage, ShowingRefreshesCapacityAndTabsComeAndGo) {
    Fixture f;
    EXPECT_TRUE(f.store().capacity().has_value()); // autoScan() at the show
    EXPECT_EQ(f.page->tab(), StorageTab::overview);
    EXPECT_EQ(f.page->filesMode(), FilesMode::largest);

    // A mode with another tab only sets what the Large Files tab opens on.
    QPointer<QWidget> overview = f.page->tabWidget();
    f.page->go(StorageTab::overview, FilesMode::duplicates);
    EXPECT_EQ(f.page->tab(), StorageTab::overview);
    EXPECT_EQ(f.page->filesMode(), FilesMode::duplicates);
    EXPECT_EQ(f.page->tabWidget(), overview.data());

    // A click on a tab selects it; the left tab's widget goes.
    QTest::mouseClick(f.page->tabStrip()->tabButton(StorageTab::cleanup), Qt::LeftButton);
    EXPECT_EQ(f.page->tab(), StorageTab::cleanup);
    EXPECT_EQ(f.page->tabStrip()->selection(), StorageTab::cleanup);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(overview.isNull());
    ASSERT_NE(f.page->tabWidget(), nullptr);
    EXPECT_TRUE(f.page->tabWidget()->isVisible());

    // Clicking the selected tab again keeps its widget.
    QPointer<QWidget> cleanup = f.page->tabWidget();
    QTest::mouseClick(f.page->tabStrip()->tabButton(StorageTab::cleanup), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.page->tabWidget(), cleanup.data());
    EXPECT_EQ(f.page->filesMode(), FilesMode::duplicates);
}

TEST(StoragePage, ExploreListsHomeThenThePathOnce) {
    Fixture f;
    const std::string downloads = f.home() + "/Downloads";
    f.page->explore(downloads);
    EXPECT_EQ(f.page->tab(), StorageTab::explorer);
    EXPECT_EQ(f.store().explorerRoot(), f.home());
    EXPECT_EQ(f.store().explorerPath(), downloads);
    ASSERT_TRUE(test::settle(f.store()));
    ASSERT_TRUE(f.store().entries(f.home()).has_value());
    ASSERT_TRUE(f.store().entries(downloads).has_value());

    // Listed already: switching back to it reads nothing again.
    f.page->go(StorageTab::overview);
    f.page->explore(downloads);
    EXPECT_TRUE(f.store().loading().empty());
    EXPECT_EQ(f.store().explorerPath(), downloads);
    EXPECT_EQ(f.page->tab(), StorageTab::explorer);
    EXPECT_EQ(f.page->filesMode(), FilesMode::largest);
}

TEST(StoragePage, BannerFollowsTheOutcomeAndDismissClearsIt) {
    Fixture f;
    EXPECT_EQ(f.page->banner(), nullptr);
    f.store().setOutcome(Outcome{.message = "Moved 2 items to the Trash.", .offersEmptyTrash = true});
    ASSERT_NE(f.page->banner(), nullptr);
    EXPECT_TRUE(f.page->banner()->isVisible());
    EXPECT_EQ(f.page->banner()->view().message, "Moved 2 items to the Trash.");
    f.store().setOutcome(Outcome{.message = "Couldn't remove it.", .isError = true});
    EXPECT_EQ(f.page->banner()->view().message, "Couldn't remove it.");

    QPointer<OutcomeBanner> banner = f.page->banner();
    banner->dismissButton()->click();
    EXPECT_FALSE(f.store().outcome().has_value());
    EXPECT_EQ(f.page->banner(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(banner.isNull());
}

// Two removals under way at once, the first held at its look at its item: each has a banner of
// its own, and the second one's outcome takes only its own, the first still turning its spinner
// until its own outcome replaces it.
TEST(StoragePage, EachRemovalUnderWayKeepsItsOwnBanner) {
    auto confirmer = std::make_shared<test::ScriptedConfirmer>();
    confirmer->answers = {0, 1}; // Move to Trash, then Delete Immediately
    Fixture f(confirmer);
    const std::string held = f.dir / "home/Downloads/held.txt";
    const std::string other = f.dir / "home/Downloads/other.txt";
    std::ofstream(held) << "held";
    std::ofstream(other) << "other";
    std::atomic<bool> released = false;
    test::AtRemovalMoments hold([&](TreeRemoval::Moment moment, int, const char* name) {
        if (moment != TreeRemoval::Moment::looked || std::string(name) != held) return;
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    struct Release {
        std::atomic<bool>& released;
        ~Release() { released = true; } // a failed check never leaves the worker held
    } release{released};
    const auto shown = [&] {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto* banner : f.page->banners()) out.emplace_back(banner->view().message, banner->view().working);
        return out;
    };
    const std::pair<std::string, bool> moving{"Moving \u201Cheld.txt\u201D to the Trash\u2026", true};

    f.store().remove({{.path = held, .name = "held.txt", .bytes = 4'096, .chosen = *ItemIdentity::at(held)}});
    ASSERT_TRUE(test::waitFor([&] { return shown() == std::vector{moving}; }));
    f.store().remove({{.path = other, .name = "other.txt", .bytes = 4'096, .chosen = *ItemIdentity::at(other)}});
    ASSERT_TRUE(test::waitFor([&] { return shown().size() == 2 && !shown()[1].second; })) << shown().size();
    EXPECT_EQ(shown()[0], moving);
    EXPECT_TRUE(shown()[1].first.starts_with("Freed ")) << shown()[1].first;

    released = true;
    ASSERT_TRUE(test::waitFor([&] { return shown().size() == 1 && !shown()[0].second; }));
    EXPECT_TRUE(shown()[0].first.starts_with("Moved ")) << shown()[0].first;
    EXPECT_FALSE(std::filesystem::exists(held));
}

// The outcome of what the user did is where the keyboard goes on and what a screen reader reads:
// the banner's message takes the focus from the page (the button that acted may go with its row),
// and a later outcome is heard as its name changes. A user who went elsewhere meanwhile stays.
TEST(StoragePage, TheOutcomeTakesTheFocusAndIsHeard) {
    Fixture f;
    auto* elsewhere = new QLineEdit(&f.window); // the sidebar's search field
    elsewhere->show();
    f.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    f.page->scanControls()->button()->setFocus(Qt::TabFocusReason);

    f.store().setOutcome(Outcome{.message = "Emptied the Trash and freed 314.6 MB."});
    QWidget* line = f.page->banner()->messageLine();
    EXPECT_EQ(QApplication::focusWidget(), line);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->text(QAccessible::Name), "Emptied the Trash and freed 314.6 MB.");
    EXPECT_TRUE(heard->state().focused);
    f.store().setOutcome(Outcome{.message = "Couldn't remove it.", .isError = true});
    EXPECT_EQ(heard->text(QAccessible::Name), "Couldn't remove it.");

    elsewhere->setFocus(Qt::TabFocusReason);
    f.store().setOutcome(Outcome{.message = "Moved 2 items to the Trash.", .offersEmptyTrash = true});
    EXPECT_EQ(QApplication::focusWidget(), elsewhere);
}

TEST(StoragePage, CleanupBadgeAppearsWithTheScans) {
    Fixture f;
    ASSERT_TRUE(test::settle(f.store())); // the automatic category scans of an empty home
    EXPECT_TRUE(f.page->tabStrip()->badges().empty());
    std::filesystem::create_directories(f.dir / "home/.cache/big");
    // Allocated, not sparse: the scans count blocks on disk.
    const int fd = ::open((f.dir / "home/.cache/big/blob").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, 101'000'000), 0);
    ::close(fd);
    f.store().scanCategory(*f.store().category("caches"));
    ASSERT_TRUE(test::settle(f.store()));
    ASSERT_EQ(f.page->tabStrip()->badges().count(StorageTab::cleanup), 1u);
}

// The header's scan controls stand over every tab, Downloads and Documents included: the
// prominent "Analyze Storage" before an analysis, progress and "Stop" while one runs, then its age
// and "Rescan" in the default style. The build folders row on Cleanup keeps its own "Analyze
// Storage", which starts the analysis and waits, disabled, while it runs.
TEST(StoragePage, EveryTabShowsTheScanControls) {
    Fixture f;
    ASSERT_TRUE(test::settle(f.store()));
    enum class Phase { before, running, after };
    for (Phase phase : {Phase::before, Phase::running, Phase::after}) {
        if (phase == Phase::running) {
            f.page->go(StorageTab::cleanup);
            ASSERT_TRUE(test::settle(f.store()));
            QApplication::processEvents();
            auto* cleanup = qobject_cast<CleanupTab*>(f.page->tabWidget());
            ASSERT_NE(cleanup, nullptr);
            ASSERT_NE(cleanup->row("artifacts"), nullptr);
            Button* analyze = cleanup->row("artifacts")->stateButton();
            ASSERT_TRUE(analyze->isVisible());
            EXPECT_EQ(analyze->text(), "Analyze Storage");
            ASSERT_TRUE(analyze->isEnabled());
            analyze->click();
            ASSERT_TRUE(f.store().scanning());
            // The tab may build its rows anew on the model's change: ask for the row again.
            EXPECT_FALSE(cleanup->row("artifacts")->stateButton()->isEnabled());
        }
        if (phase == Phase::after) {
            ASSERT_TRUE(test::settle(f.store()));
        }
        for (StorageTab tab : allStorageTabs) {
            f.page->go(tab);
            // Events would let the analysis end; before and after it, a folder tab reads its folder.
            if (phase != Phase::running) {
                ASSERT_TRUE(test::settle(f.store()));
                QApplication::processEvents();
            }
            const std::string where = std::string(toString(tab)) + (phase == Phase::before    ? ", before"
                                                                    : phase == Phase::running ? ", running"
                                                                                              : ", after");
            ScanControls* controls = f.page->scanControls();
            ASSERT_TRUE(controls->isVisible()) << where;
            const Button* button = controls->button();
            EXPECT_TRUE(button->isVisible()) << where;
            const auto& view = controls->view();
            switch (phase) {
            case Phase::before:
                EXPECT_EQ(button->text(), "Analyze Storage") << where;
                EXPECT_EQ(button->role(), Button::Role::primary) << where;
                EXPECT_FALSE(view.analyzed) << where;
                break;
            case Phase::running:
                EXPECT_EQ(button->text(), "Stop") << where;
                EXPECT_TRUE(view.scanning) << where;
                EXPECT_FALSE(view.progress.empty()) << where;
                break;
            case Phase::after:
                EXPECT_EQ(button->text(), "Rescan") << where;
                EXPECT_EQ(button->role(), Button::Role::secondary) << where;
                EXPECT_EQ(view.analyzed, "Analyzed Just now") << where;
                break;
            }
            // A new tab shows on the next turn of the event loop, which would let the analysis end:
            // the running row was looked at as the analysis started.
            if (tab == StorageTab::cleanup && phase != Phase::running) {
                const auto* cleanup = qobject_cast<CleanupTab*>(f.page->tabWidget());
                ASSERT_NE(cleanup, nullptr);
                ASSERT_NE(cleanup->row("artifacts"), nullptr) << where;
                const Button* own = cleanup->row("artifacts")->stateButton();
                // Once the analysis is in, the row lists the build folders instead.
                EXPECT_EQ(own->isVisible(), phase == Phase::before) << where;
            }
        }
    }
}
