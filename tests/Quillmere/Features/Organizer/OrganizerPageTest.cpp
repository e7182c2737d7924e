#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <stdlib.h>

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QListView>
#include <QTest>
#include <QTreeView>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Organizer/OrganizerPage.h"
#include "Features/Organizer/OrganizerViews.h"
#include "Organizer/OrganizerLocation.h"
#include "support/AccessEvents.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

// A home the organizer does not refuse as a system folder (it refuses /tmp, /root and the like):
// in the build folder, unless that lies in one too (a clone under /tmp), then under /home.
class HomeDir {
public:
    HomeDir() {
        const char* home = std::getenv("HOME");
        for (std::string parent : {std::string(QUILLMERE_BUILD_DIR), std::string("/home"), std::string(home ? home : "")}) {
            if (parent.empty()) continue;
            std::string pattern = parent + "/organizer-home-XXXXXX";
            if (!::mkdtemp(pattern.data())) continue;
            if (!OrganizerLocation::refusalReason(pattern + "/Downloads", Env::make(pattern))) {
                path_ = pattern;
                return;
            }
            std::error_code ec;
            fs::remove_all(pattern, ec);
        }
    }
    ~HomeDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct PageFixture {
    TempDir dir;
    HomeDir homeDir;
    std::unique_ptr<AppModel> model;
    std::string home;
    std::string downloads;
    std::vector<AlertText> alerts;
    std::optional<std::string> pick;
    bool overADialog = false; // the pick is made in a window of its own, as the chooser's is
    std::unique_ptr<OrganizerPage> page;

    PageFixture() {
        auto options = modelOptionsIn(dir);
        home = homeDir.path();
        if (home.empty()) return;
        options.storage.env = Env::make(home, dir / "data");
        model = std::make_unique<AppModel>(std::move(options));
        downloads = home + "/Downloads";
        fs::create_directories(downloads + "/Stuff");
        for (const char* name : {"a.pdf", "b.png", "c.zip"}) {
            const auto path = downloads + "/" + name;
            std::ofstream(path) << name;
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        page = std::make_unique<OrganizerPage>(
            *model, OrganizerPage::Dialogs{.pickFolder =
                                               [this](const std::string&) {
                                                   if (overADialog) {
                                                       QDialog chooser(page.get());
                                                       chooser.show();
                                                       chooser.activateWindow();
                                                       EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &chooser; }));
                                                   }
                                                   return pick;
                                               },
                                           .alert = [this](const AlertText& a) { alerts.push_back(a); }});
        page->resize(1100, 760);
        page->show();
        settle();
    }

    void settle() {
        ASSERT_TRUE(waitUntilSettled([&] { return model->organizer().idle(); }));
    }

    std::vector<std::string> tableNames() const {
        std::vector<std::string> out;
        auto* proxy = page->table()->model();
        for (int r = 0; r < proxy->rowCount(); ++r) out.push_back(proxy->index(r, 1).data().toString().toStdString());
        return out;
    }

    // The filled buttons a user sees now, by their titles in alphabetical order.
    std::vector<std::string> filledButtons() const {
        std::vector<std::string> out;
        for (auto* button : page->findChildren<Button*>())
            if (button->isVisible() && button->role() == Button::Role::primary) out.push_back(button->text().toStdString());
        std::sort(out.begin(), out.end());
        return out;
    }

    OrganizerPhase phase() const { return model->organizer().phase(); }

    // Chooses the folder, reviews everything its plan moves and confirms.
    void organizeAll(const std::string& folder) {
        pick = folder;
        page->chooseButton()->click();
        settle();
        page->organizeButton()->click();
        page->confirmButton()->click();
        settle();
    }

    void clickTick(const std::string& name) {
        auto* proxy = page->table()->model();
        for (int r = 0; r < proxy->rowCount(); ++r)
            if (proxy->index(r, 1).data().toString().toStdString() == name) {
                page->table()->scrollTo(proxy->index(r, 0));
                QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {},
                                  page->table()->visualRect(proxy->index(r, 0)).center());
                return;
            }
        ADD_FAILURE() << name;
    }
};

} // namespace

TEST(OrganizerPage, RefusesTheHomeFolderOrAProfileAndLeavesThePageAsItWas) {
    PageFixture f;
    if (f.home.empty()) GTEST_SKIP() << "no folder the organizer accepts could be made";
    f.pick = f.home;
    f.page->chooseButton()->click();
    ASSERT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.alerts[0].message, "Can't organize “" + fs::path(f.home).filename().string() + "”");
    EXPECT_FALSE(f.alerts[0].informative.empty());
    EXPECT_EQ(f.model->organizer().phase(), OrganizerPhase::idle);
    EXPECT_TRUE(f.page->idleState()->isVisible());

    // A browser profile is refused with the storage rules' own reason.
    f.pick = f.home + "/.mozilla/firefox/abc.default";
    fs::create_directories(*f.pick);
    std::ofstream(*f.pick + "/places.sqlite") << "history";
    f.page->chooseButton()->click();
    ASSERT_EQ(f.alerts.size(), 2u);
    EXPECT_EQ(f.alerts[1].message, "Can't organize “abc.default”");
    EXPECT_EQ(f.alerts[1].informative, "Linux or another app needs this location.");
    EXPECT_EQ(f.model->organizer().phase(), OrganizerPhase::idle);

    f.pick.reset(); // cancelled: nothing happens
    f.page->chooseButton()->click();
    EXPECT_EQ(f.alerts.size(), 2u);
    EXPECT_EQ(f.model->organizer().phase(), OrganizerPhase::idle);
}

TEST(OrganizerPage, PreviewTicksSortsReviewsRunsAndUndoes) {
    PageFixture f;
    if (f.home.empty()) GTEST_SKIP() << "no folder the organizer accepts could be made";
    // The header's "Choose Folder…" is filled on every screen, beside the screen's own next step;
    // the idle card has its own.
    EXPECT_EQ(f.filledButtons(), (std::vector<std::string>{"Choose Folder…", "Choose Folder…"}));
    f.pick = f.downloads;
    f.page->chooseButton()->click();
    f.settle();
    ASSERT_EQ(f.model->organizer().phase(), OrganizerPhase::preview);
    EXPECT_EQ(f.filledButtons(), (std::vector<std::string>{"Choose Folder…", "Sort & Organize…"}));
    EXPECT_TRUE(f.page->filesCard()->isVisible());
    EXPECT_FALSE(f.page->idleState()->isVisible());
    EXPECT_EQ(f.tableNames(), (std::vector<std::string>{"a.pdf", "b.png", "c.zip", "Stuff"}));
    EXPECT_EQ(f.page->summaryLine()->text(),
              QStringLiteral("3 of 4 items will move into 3 folders inside Downloads. 1 stay where they are."));

    f.clickTick("b.png");
    EXPECT_EQ(f.model->organizer().excluded(), std::set<std::string>{f.downloads + "/b.png"});
    // A screen reader hears each row's box by its file, ticked or not as a state.
    QAccessibleTableInterface* heard = QAccessible::queryAccessibleInterface(f.page->table())->tableInterface();
    ASSERT_NE(heard, nullptr);
    for (int r = 0; r < 2; ++r) {
        QAccessibleInterface* box = heard->cellAt(r, 0);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(QAccessible::Name), r == 0 ? QStringLiteral("a.pdf") : QStringLiteral("b.png"));
        EXPECT_TRUE(box->state().checkable);
        EXPECT_EQ(box->state().checked, r == 0);
    }
    EXPECT_EQ(f.page->summaryLine()->text(),
              QStringLiteral("2 of 4 items will move into 2 folders inside Downloads. 2 stay where they are."));

    // "What happens": the moves by folder, then what stays by its note ("~Folder", "~Unchecked").
    auto* header = f.page->table()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(5) + 10, header->height() / 2));
    EXPECT_EQ(f.page->sortOrder().front(), (OrganizerPresenter::SortKey{OrganizerPresenter::Column::destination, true}));
    EXPECT_EQ(f.tableNames(), (std::vector<std::string>{"c.zip", "a.pdf", "Stuff", "b.png"}));

    f.page->organizeButton()->click();
    ASSERT_EQ(f.model->organizer().phase(), OrganizerPhase::review);
    EXPECT_EQ(f.page->confirmButton()->text(), QStringLiteral("Confirm & Move 2 Files"));
    EXPECT_EQ(f.filledButtons(), (std::vector<std::string>{"Choose Folder…", "Confirm & Move 2 Files"}));
    // Before and After side by side keep one row pitch, so their lines stay level.
    QListView* list = f.page->beforeCard()->list();
    QTreeView* tree = f.page->afterCard()->tree();
    EXPECT_EQ(tree->visualRect(tree->model()->index(0, 0)).height(), list->visualRect(list->model()->index(0, 0)).height());
    // The Before card marks what moves (a.pdf, not the unticked b.png) with an orange dot, apart
    // from the green of the figures, and its legend says so in the same orange.
    QApplication::processEvents();
    const QImage shot = list->viewport()->grab().toImage();
    auto dot = [&](int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        return shot.pixelColor(QPoint(r.left() + 4, r.center().y()) * shot.devicePixelRatio()).name().toStdString();
    };
    const bool dark = Theme::shared().isDark();
    const std::string orange = Theme::mark(Hues::elevated, dark).name().toStdString();
    ASSERT_EQ(f.page->beforeCard()->model()->rows()[0].name, "a.pdf");
    EXPECT_EQ(dot(0), orange);
    EXPECT_NE(dot(1), orange) << "b.png stays";
    auto* legend = f.page->beforeCard()->findChild<Label*>(QStringLiteral("legend"));
    ASSERT_TRUE(legend);
    EXPECT_EQ(legend->text(), QStringLiteral("● moves"));
    EXPECT_EQ(legend->currentColor().name().toStdString(), Theme::text(Hues::elevated, dark).name().toStdString());
    f.page->afterCard()->toggle()->click();
    EXPECT_EQ(f.page->expanded(), (std::set<std::string>{"Archives", "Documents"}));
    EXPECT_EQ(f.page->afterCard()->toggle()->text(), QStringLiteral("Collapse all"));

    f.page->confirmButton()->click();
    f.settle();
    ASSERT_EQ(f.model->organizer().phase(), OrganizerPhase::done);
    EXPECT_EQ(f.page->headline()->text(), QStringLiteral("Moved 2 files into 2 folders inside ~/Downloads."));
    EXPECT_TRUE(f.page->afterCard()->tree()->isExpanded(f.page->afterCard()->tree()->model()->index(0, 0)));
    EXPECT_TRUE(fs::exists(f.downloads + "/Documents/a.pdf"));
    EXPECT_FALSE(f.page->undoButton()->isVisible()); // the done screen has its own
    EXPECT_EQ(f.filledButtons(), (std::vector<std::string>{"Choose Folder…", "Done"}));

    f.page->runUndoButton()->click();
    f.settle();
    EXPECT_TRUE(fs::exists(f.downloads + "/a.pdf"));
    EXPECT_FALSE(fs::exists(f.downloads + "/Documents"));
    EXPECT_EQ(f.page->bannerLabel()->text(), QStringLiteral("Restored 2 files to ~/Downloads."));
    EXPECT_EQ(f.model->organizer().phase(), OrganizerPhase::preview);
    EXPECT_FALSE(f.page->undoButton()->isVisible()); // no run left to undo
}

// The done screen leads on three ways: Undo (when something moved), another folder, Done. While
// an undo runs only the two undo buttons and the header's chooser wait; the idle card's never does.
TEST(OrganizerPage, TheDoneScreenOffersUndoAnotherFolderAndDone) {
    PageFixture f;
    if (f.home.empty()) GTEST_SKIP() << "no folder the organizer accepts could be made";
    const std::string desktop = f.home + "/Desktop";
    fs::create_directories(desktop);
    std::ofstream(desktop + "/notes.txt") << "notes";
    fs::last_write_time(desktop + "/notes.txt", fs::file_time_type::clock::now() - std::chrono::hours(1));
    Button* undo = f.page->runUndoButton();
    Button* another = f.page->anotherFolderButton();
    Button* done = f.page->doneButton();
    auto offered = [](Button* b) { return b->isVisible() && b->isEnabled(); };

    f.organizeAll(f.downloads);
    ASSERT_EQ(f.phase(), OrganizerPhase::done);
    EXPECT_EQ(another->text(), QStringLiteral("Organize another folder"));
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    EXPECT_TRUE(offered(undo) && offered(another) && offered(done));

    // Cancelling the chooser, or picking a folder that is refused, leaves the run on screen.
    f.pick.reset();
    another->click();
    f.pick = f.home;
    another->click();
    EXPECT_EQ(f.alerts.size(), 1u);
    EXPECT_EQ(f.phase(), OrganizerPhase::done);
    EXPECT_TRUE(f.model->organizer().run());

    undo->click();
    ASSERT_TRUE(f.model->organizer().running());
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(offered(another) && offered(done));
    EXPECT_FALSE(f.page->chooseButton()->isEnabled());
    f.settle();
    EXPECT_EQ(f.phase(), OrganizerPhase::preview);
    EXPECT_TRUE(fs::exists(f.downloads + "/a.pdf"));

    // Another folder: its preview in place of the run.
    f.organizeAll(f.downloads);
    ASSERT_EQ(f.phase(), OrganizerPhase::done);
    f.pick = desktop;
    another->click();
    f.settle();
    EXPECT_EQ(f.phase(), OrganizerPhase::preview);
    EXPECT_EQ(f.model->organizer().folder(), desktop);
    EXPECT_FALSE(f.model->organizer().run());

    // Done: back to the idle card, whose chooser stays open while the header's undo runs.
    f.organizeAll(desktop);
    ASSERT_EQ(f.phase(), OrganizerPhase::done);
    done->click();
    EXPECT_EQ(f.phase(), OrganizerPhase::idle);
    Button* idleChoose = f.page->idleState()->actionButton();
    ASSERT_TRUE(idleChoose);
    EXPECT_TRUE(offered(idleChoose));
    EXPECT_EQ(idleChoose->text(), QStringLiteral("Choose Folder…"));
    f.page->undoButton()->click();
    ASSERT_TRUE(f.model->organizer().running());
    EXPECT_FALSE(f.page->chooseButton()->isEnabled());
    EXPECT_TRUE(offered(idleChoose));
    f.settle();
    EXPECT_EQ(f.phase(), OrganizerPhase::idle);
    EXPECT_EQ(f.page->bannerLabel()->text(), QStringLiteral("Restored 1 file to ~/Desktop."));
    f.pick = f.downloads;
    idleChoose->click();
    f.settle();
    EXPECT_EQ(f.phase(), OrganizerPhase::preview);
    EXPECT_EQ(f.model->organizer().folder(), f.downloads);
}

// A run whose folder went stands as a note on the idle screen, not above the others, and its
// Forget lets it go.
TEST(OrganizerPage, ARunWaitingForItsFolderIsToldOnTheIdleScreenAndForgotten) {
    PageFixture f;
    if (f.home.empty()) GTEST_SKIP() << "no folder the organizer accepts could be made";
    f.organizeAll(f.downloads);
    fs::rename(f.downloads, f.home + "/Gone");
    f.page->doneButton()->click();
    f.page->hide(); // shown again, the page looks again where each run's folder is
    f.page->show();
    f.settle();
    ASSERT_EQ(f.phase(), OrganizerPhase::idle);
    ASSERT_TRUE(f.page->waitingNotes()->isVisible());
    ASSERT_EQ(f.page->waitingLines().size(), 1u);
    const auto [text, forget] = f.page->waitingLines().front();
    EXPECT_EQ(text->text(), QStringLiteral("The run in ~/Downloads waits for its folder to come back."));
    EXPECT_TRUE(forget->accessibleDescription().startsWith(text->text())) << "heard with the run it forgets";
    EXPECT_FALSE(f.page->bannerLabel()->isVisible());
    EXPECT_FALSE(f.page->undoButton()->isVisible()) << "no run whose folder is there";

    fs::create_directories(f.downloads);
    f.pick = f.downloads;
    f.page->chooseButton()->click();
    f.settle();
    EXPECT_FALSE(f.page->waitingNotes()->isVisible()) << "the preview is about another folder";
    f.model->organizer().reset();
    f.page->hide();
    f.page->show();
    f.settle();
    ASSERT_EQ(f.page->waitingLines().size(), 1u);
    EXPECT_EQ(f.page->waitingLines().front().first->text(),
              QStringLiteral("The run in ~/Downloads waits for its own folder to come back: ~/Downloads is another "
                             "folder now."));
    f.page->waitingLines().front().second->click();
    f.settle();
    EXPECT_TRUE(f.model->organizer().history().empty());
    EXPECT_FALSE(f.page->waitingNotes()->isVisible());
    EXPECT_TRUE(fs::exists(f.home + "/Gone/Documents/a.pdf"));
}

// A folder whose name is not UTF-8 (an old Latin-1 archive) comes back from the chooser without
// its bytes; the page still finds it, plans what it holds (never "This folder is empty.") and
// ticks its files by their exact paths.
TEST(OrganizerPage, AFolderNamedInAnotherEncodingIsReadAndTicked) {
    PageFixture f;
    if (f.home.empty()) GTEST_SKIP() << "no folder the organizer accepts could be made";
    const std::string folder = f.home + "/Old \xE9t\xE9";
    fs::create_directories(folder);
    const std::string file = folder + "/caf\xE9.pdf";
    std::ofstream(file) << "menu";
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    // What a Qt folder chooser hands back for it.
    f.pick = QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(folder))).toStdString();
    f.page->chooseButton()->click();
    f.settle();
    EXPECT_EQ(f.model->organizer().folder(), folder);
    EXPECT_TRUE(f.page->summaryLine()->text().startsWith(QStringLiteral("1 of 1 items will move into 1 folder inside ")))
        << f.page->summaryLine()->text().toStdString();
    ASSERT_EQ(f.tableNames().size(), 1u);
    f.clickTick(f.tableNames()[0]);
    EXPECT_EQ(f.model->organizer().excluded(), std::set<std::string>{file});
}

// A file named like a category folder keeps the files meant for it in place. Such an item still
// shows its kind, and in a window as narrow as the page allows each row's "What happens" is whole:
// the reason is what the user needs to read.
TEST(OrganizerPage, ItemsLeftInPlaceShowTheirKindAndTheirWholeReason) {
    PageFixture f;
    if (f.home.empty()) GTEST_SKIP() << "no folder the organizer accepts could be made";
    std::ofstream(f.downloads + "/Images") << "not a folder";
    f.page->resize(720, 600);
    f.pick = f.downloads;
    f.page->chooseButton()->click();
    f.settle();
    ASSERT_EQ(f.model->organizer().phase(), OrganizerPhase::preview);
    QApplication::processEvents();
    auto* proxy = f.page->table()->model();
    const QFontMetrics metrics(f.page->table()->font());
    const int room = f.page->table()->horizontalHeader()->sectionSize(5) - 16; // the cell's padding
    std::map<std::string, std::string> kinds;
    for (int r = 0; r < proxy->rowCount(); ++r) {
        kinds[proxy->index(r, 1).data().toString().toStdString()] = proxy->index(r, 2).data().toString().toStdString();
        const QString what = proxy->index(r, 5).data().toString();
        EXPECT_EQ(metrics.elidedText(what, Qt::ElideRight, room), what) << what.toStdString() << " in " << room << " px";
    }
    EXPECT_EQ(kinds, (std::map<std::string, std::string>{
                         {"a.pdf", "Documents"}, {"b.png", "Images"}, {"c.zip", "Archives"}, {"Images", "Other"},
                         {"Stuff", "Folder"}}));
}

// Each step hands the keyboard on to the line that says what it did or will do, which a screen
// reader reads as the focus comes: never on to the sidebar's search field, or to whatever control
// follows the one that went. Tab goes on from the line to the buttons of its screen.
TEST(OrganizerPage, TheKeyboardGoesOnAtTheLineThatSaysWhatEachStepDid) {
    PageFixture f;
    if (f.home.empty()) GTEST_SKIP() << "no folder the organizer accepts could be made";
    f.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.page.get()));
    const auto press = [](QWidget* button) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
    };
    const auto heard = [] {
        QAccessibleInterface* focus = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return focus ? focus->text(QAccessible::Name).toStdString() : std::string();
    };

    f.pick = f.downloads;
    test::AccessEvents told;
    press(f.page->idleState()->actionButton()); // goes with the idle screen
    f.settle();
    EXPECT_EQ(QApplication::focusWidget(), f.page->summaryLine());
    EXPECT_EQ(heard(), "3 of 4 items will move into 3 folders inside Downloads. 1 stay where they are.");
    // On the way, the line that reads the folder, and nothing unnamed: the preview never stood
    // empty for a moment, dropping the keyboard into the page.
    EXPECT_EQ(told.focused(), (std::vector<QString>{QStringLiteral("Choose Folder…"), QStringLiteral("Reading Downloads…"),
                                                    QStringLiteral("3 of 4 items will move into 3 folders inside Downloads. 1 stay where they are.")}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.page->groupingPicker());

    press(f.page->organizeButton());
    EXPECT_EQ(QApplication::focusWidget(), f.page->reviewSentence());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.page->backButton());

    // Straight on to the outcome: the line of the screen the run replaces is never the focus.
    std::vector<QWidget*> focused;
    const QMetaObject::Connection watching =
        QObject::connect(qApp, &QApplication::focusChanged, f.page.get(), [&](QWidget*, QWidget* now) { focused.push_back(now); });
    press(f.page->confirmButton());
    f.settle();
    EXPECT_EQ(QApplication::focusWidget(), f.page->headline());
    EXPECT_EQ(heard(), "Moved 3 files into 3 folders inside ~/Downloads.");
    EXPECT_EQ(std::count(focused.begin(), focused.end(), f.page->reviewSentence()), 0);

    focused.clear();
    press(f.page->runUndoButton());
    f.settle();
    EXPECT_EQ(QApplication::focusWidget(), f.page->bannerLabel());
    EXPECT_EQ(heard(), "Restored 3 files to ~/Downloads.");
    EXPECT_EQ(std::count(focused.begin(), focused.end(), f.page->headline()), 0);
    QObject::disconnect(watching); // `focused` goes before the page, which moves the focus as it goes

    // Back from the review is back at the preview's line; Done, at the idle screen's chooser.
    press(f.page->organizeButton());
    press(f.page->backButton());
    EXPECT_EQ(QApplication::focusWidget(), f.page->summaryLine());
    f.organizeAll(f.downloads);
    press(f.page->doneButton());
    EXPECT_EQ(QApplication::focusWidget(), f.page->idleState()->actionButton());
}

// The folder is picked in the chooser, a window over the page: the line that reads the folder takes
// the place of the idle screen while the page's window is away, and is what the window gives the
// keyboard as it comes back, ringed and heard first; not the button that opened the chooser, then
// the page's unnamed body.
TEST(OrganizerPage, AFolderPickedInTheChooserIsHeardFromTheLineThatReadsIt) {
    PageFixture f;
    if (f.home.empty()) GTEST_SKIP() << "no folder the organizer accepts could be made";
    f.page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.page.get()));
    f.overADialog = true;
    f.pick = f.downloads;
    f.page->idleState()->actionButton()->setFocus(Qt::TabFocusReason);
    test::AccessEvents told;
    QTest::keyClick(f.page->idleState()->actionButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.page.get()));
    const std::vector<QString> first = told.focused();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), QStringLiteral("Reading Downloads…"));
    EXPECT_TRUE(std::none_of(first.begin(), first.end(), [](const QString& name) { return name.isEmpty(); }));
    f.settle();
    f.page->activateWindow(); // the desktop, once the chooser's window is gone
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.page.get()));
    EXPECT_EQ(QApplication::focusWidget(), f.page->summaryLine());
}

// Two buttons read "Choose Folder…" and the grouping picker shows its choice alone: each is heard
// for what it is, the screen's words unchanged.
TEST(OrganizerPage, StopsThatReadAlikeAreHeardApart) {
    PageFixture f;
    if (f.home.empty()) GTEST_SKIP() << "no folder the organizer accepts could be made";
    const auto said = [](QWidget* w) {
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(w);
        return heard->text(QAccessible::Name) + QStringLiteral(" | ") + heard->text(QAccessible::Description);
    };
    Button* header = f.page->chooseButton();
    Button* idle = f.page->idleState()->actionButton();
    EXPECT_EQ(header->text(), idle->text());
    EXPECT_EQ(said(header), QStringLiteral("Choose Folder… | Choose a folder of loose files to organize."));
    EXPECT_EQ(said(idle), QStringLiteral("Choose Folder… | Choose a folder to tidy. Try Downloads, Desktop or any folder full "
                                         "of loose files. You'll see every file and where it would go before anything moves."));

    f.pick = f.downloads;
    header->click();
    f.settle();
    EXPECT_EQ(f.page->groupingPicker()->text(), QStringLiteral("By kind"));
    EXPECT_EQ(said(f.page->groupingPicker()), QStringLiteral("Group, By kind | "));
}
