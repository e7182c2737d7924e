#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "App/AppModel.h"
#include "App/Storage/StorageModel.h"
#include "DesignSystem/Button.h"
#include "Features/Storage/Components/OutcomeBanner.h"
#include "Features/Storage/Components/StorageTabStrip.h"
#include "Features/Storage/FilesMode.h"
#include "Features/Storage/StoragePage.h"
#include "Features/Storage/StoragePagePresenter.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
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

    Fixture() {
        std::filesystem::create_directories(dir / "home/Downloads/inner");
        std::ofstream(dir / "home/Downloads/inner/a.bin") << std::string(5000, 'a');
        model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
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

// Whatever the tab, before an analysis and after one: "Rescan" and "Analyze Storage" are offered at
// most once (the Downloads and Documents tabs rescan their own folder; the build folders row
// points to the header's button), and at most one button is filled.
TEST(StoragePage, EachTabOffersAnActionOnceAndFillsOneButtonAtMost) {
    Fixture f;
    ASSERT_TRUE(test::settle(f.store()));
    for (bool analyzed : {false, true}) {
        if (analyzed) {
            f.store().analyze();
            ASSERT_TRUE(test::settle(f.store()));
        }
        for (StorageTab tab : allStorageTabs) {
            f.page->go(tab);
            ASSERT_TRUE(test::settle(f.store())); // a folder tab reads its folder when it shows
            QApplication::processEvents();
            std::map<std::string, int> offered;
            std::vector<std::string> filled;
            for (const Button* button : f.page->findChildren<Button*>()) {
                if (!button->isVisible()) continue;
                ++offered[button->text().toStdString()];
                if (button->role() == Button::Role::primary) filled.push_back(button->text().toStdString());
            }
            const std::string where = std::string(toString(tab)) + (analyzed ? ", analyzed" : "");
            EXPECT_LE(offered["Rescan"], 1) << where;
            EXPECT_LE(offered["Analyze Storage"], 1) << where;
            EXPECT_LE(filled.size(), 1u) << where << ": " << (filled.empty() ? "" : filled[0] + ", " + filled[1]);
        }
    }
}
