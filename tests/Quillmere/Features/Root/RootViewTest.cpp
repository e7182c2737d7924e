#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/Logo.h"
#include "DesignSystem/PageScaffold.h"
#include "DesignSystem/TabStrip.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/History/HistoryPage.h"
#include "Features/Organizer/OrganizerPage.h"
#include "Features/Overview/OverviewPage.h"
#include "Features/Root/RootView.h"
#include "Features/Root/Sidebar.h"
#include "Features/Settings/SettingsPage.h"
#include "Features/Settings/SettingsPresenter.h"
#include "Features/Storage/Explorer/ExplorerTab.h"
#include "Features/Storage/StoragePage.h"
#include "Utilities/UUID.h"
#include "support/AccessEvents.h"
#include "support/EventLoop.h"
#include "support/ModalScript.h"
#include "support/ModelOptions.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// A real model on temporary files, never started: the tests hand it their snapshots.
struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<RootView> root;

    Fixture() {
        model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
        root = std::make_unique<RootView>(*model);
        root->resize(1240, 800);
        root->show();
        QApplication::processEvents();
    }
    ~Fixture() {
        root.reset();
        model->settleWorker(10);
    }

    Navigation& nav() { return model->navigation(); }
    // Lets pages left behind be deleted.
    void settle() { QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    std::set<std::string> demanded() const { return model->demand().pages; }
};

// The page frame's title, as its header shows it.
bool showsTitle(QWidget* page, Page p) {
    for (auto* label : page->findChildren<Label*>())
        if (label->text() == qs(title(p)) && label->isVisible()) return true;
    return false;
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

QString describe(const QWidget* w) {
    QString name = w->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && name.isEmpty()) name = button->text();
    return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + name + QStringLiteral("\"");
}

// What the window shows around a widget: a ring may be drawn just outside it or by its parent.
QImage around(QWidget* window, QWidget* w) {
    const QRect box(w->mapTo(window, QPoint(0, 0)), w->size());
    return window->grab(box.adjusted(-6, -6, 6, 6) & window->rect()).toImage();
}

// A machine at work: six applications of one process each, figures for the health sections.
SystemSnapshot busyMachine(double t) {
    SystemSnapshot s = SystemSnapshot::empty(1'800'000'000 + t);
    s.interval = 2;
    s.monotonic = 10'000 + t;
    s.cpu->usage = 0.42;
    s.memory->total = 16ull << 30;
    s.memory->used = 9ull << 30;
    s.disk.volumes.push_back({.name = "Startup Disk", .mountPoint = "/", .total = 500'000'000'000,
                              .available = 40'000'000'000, .isRoot = true});
    for (int i = 0; i < 6; ++i) {
        const std::string key = "exe:tool" + std::to_string(i);
        s.processes.push_back({.pid = 100 + i, .name = "tool" + std::to_string(i), .user = "robin",
                               .cpu = 0.1 * (i + 1), .memory = (uint64_t(i) + 1) << 20, .appKey = key});
        s.applications.push_back({.key = key, .name = "Tool " + std::to_string(i), .pids = {100 + i},
                                  .cpu = 0.1 * (i + 1), .memory = (uint64_t(i) + 1) << 20});
    }
    return s;
}

// Motion as the desktop asks for it, restored afterwards.
struct ReducedMotion {
    explicit ReducedMotion(bool reduce) : before(Theme::shared().reduceMotion()) { Theme::shared().setReduceMotion(reduce); }
    ~ReducedMotion() { Theme::shared().setReduceMotion(before); }
    bool before;
};

// A forced colour scheme, given back to the desktop afterwards.
struct Scheme {
    explicit Scheme(bool dark) { Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light); }
    ~Scheme() { Theme::shared().setAppearance(Theme::Appearance::system); }
};

} // namespace

TEST(RootView, EverySidebarEntryOpensItsPageFrameAndMovesTheDemand) {
    Fixture f;
    Sidebar* sidebar = f.root->sidebar();
    ASSERT_NE(sidebar, nullptr);
    ASSERT_EQ(sidebar->rows().size(), 22u);
    EXPECT_EQ(f.demanded(), (std::set<std::string>{"overview"}));
    for (SidebarRow* row : std::vector<SidebarRow*>(sidebar->rows().rbegin(), sidebar->rows().rend())) {
        const Page page = row->page();
        click(row);
        f.settle();
        EXPECT_EQ(f.nav().selectedPage(), page);
        EXPECT_EQ(f.root->shownPage(), page);
        auto* frame = qobject_cast<PageScaffold*>(f.root->page());
        ASSERT_NE(frame, nullptr) << toString(page);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(showsTitle(frame, page)) << toString(page);
        // Only the page on screen is sampled for; the applications page samples as processes does.
        EXPECT_EQ(f.demanded(), (std::set<std::string>{std::string(samplingKey(page))})) << toString(page);
        EXPECT_TRUE(row->isSelected());
        for (SidebarRow* other : sidebar->rows())
            if (other != row) {
                EXPECT_FALSE(other->isSelected()) << toString(other->page());
            }
    }
    // Back on the overview, the last row clicked: every other registration was given back.
    for (const auto& [key, count] : f.model->pageRefs()) EXPECT_EQ(count, key == "overview" ? 1 : 0) << key;
}

TEST(RootView, TheSamePageIsKeptAnotherIsBuiltAfreshAndTheSidebarFollowsHistory) {
    Fixture f;
    f.nav().setSelectedPage(Page::cpu);
    QWidget* cpu = f.root->page();
    f.nav().setSelectedPage(Page::cpu);
    EXPECT_EQ(f.root->page(), cpu);
    click(f.root->sidebar()->row(Page::cpu));
    EXPECT_EQ(f.root->page(), cpu);

    f.nav().setSelectedPage(Page::memory);
    f.nav().goBack();
    f.settle();
    EXPECT_EQ(f.root->shownPage(), Page::cpu);
    EXPECT_NE(f.root->page(), nullptr);
    EXPECT_TRUE(f.root->sidebar()->row(Page::cpu)->isSelected());
    EXPECT_FALSE(f.root->sidebar()->row(Page::memory)->isSelected());
    EXPECT_EQ(f.demanded(), (std::set<std::string>{"cpu"}));
}

TEST(RootView, APageReplacedFromItsOwnClickOutlivesTheClick) {
    Fixture f;
    auto* overview = qobject_cast<OverviewPage*>(f.root->page());
    ASSERT_NE(overview, nullptr);
    // The tile's click selects the CPU page, which replaces the overview while the click is still
    // being delivered to the tile.
    QPointer<QWidget> left = overview;
    click(overview->tiles()[0]);
    EXPECT_EQ(f.root->shownPage(), Page::cpu);
    EXPECT_FALSE(left.isNull()); // until the event loop comes back
    f.settle();
    EXPECT_TRUE(left.isNull());
    EXPECT_EQ(f.demanded(), (std::set<std::string>{"cpu"}));
}

// A second launch's --page replaces the page while a dialog of the page is open, as the hand-over
// is read in the dialog's own loop: the page takes the dialog along, the dialog's loop ends and
// nothing of the page is touched after it. The organizer's chooser was once deleted twice, by the
// page and by the code that ran it.
TEST(RootView, APageReplacedUnderItsDialogTakesTheDialogAlong) {
    using Step = test::ModalScript::Step;
    struct Case {
        const char* name;
        Page page;
        std::function<void(QWidget* page)> open; // runs the dialog, or asks for it from the event loop
        std::vector<Step> before;                // played at the dialogs that come up before the one replaced
    };
    Fixture f;
    const std::vector<Case> cases{
        {"organizer chooser", Page::organizer,
         [](QWidget* page) { static_cast<OrganizerPage*>(page)->chooseButton()->click(); }, {}},
        // "/" is refused, in an alert over the page.
        {"organizer refusal", Page::organizer,
         [](QWidget* page) { static_cast<OrganizerPage*>(page)->chooseButton()->click(); },
         {[](QWidget* dialog) {
             dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("/"));
             QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
         }}},
        {"explorer chooser", Page::storage,
         [](QWidget* page) {
             auto* storage = static_cast<StoragePage*>(page);
             storage->go(StorageTab::explorer);
             auto* explorer = storage->findChild<ExplorerTab*>();
             ASSERT_NE(explorer, nullptr);
             emit explorer->rootMenu()->aboutToShow(); // the menu's items are made as it opens
             explorer->rootMenu()->actions().back()->trigger(); // "Choose Folder…"
         },
         {}},
        {"history export", Page::history, [](QWidget* page) { static_cast<HistoryPage*>(page)->exportCSV(); }, {}},
    };
    for (const Case& c : cases) {
        f.nav().setSelectedPage(c.page);
        f.settle();
        QPointer<QWidget> page = f.root->page();
        ASSERT_EQ(f.root->shownPage(), c.page) << c.name;
        std::vector<Step> steps = c.before;
        bool replaced = false;
        steps.push_back([&](QWidget*) {
            f.nav().setSelectedPage(Page::cpu);
            f.settle(); // the page goes now, in the dialog's loop
            replaced = true;
        });
        const test::ModalScript script(steps);
        c.open(page);
        EXPECT_TRUE(test::waitFor([&] { return replaced && !QApplication::activeModalWidget(); }, 10000)) << c.name;
        EXPECT_TRUE(page.isNull()) << c.name;
        EXPECT_EQ(f.root->shownPage(), Page::cpu) << c.name;
    }
    // Nothing chosen reached a model.
    EXPECT_TRUE(f.model->organizer().idle());
    EXPECT_EQ(f.model->organizer().phase(), OrganizerPhase::idle);
}

TEST(RootView, SidebarWidthFollowsTheWindowAndThePageTakesTheRest) {
    Fixture f;
    const double content = RootView::contentWidth();
    EXPECT_GE(content, 184);
    for (int width : {900, 1240, 2000}) {
        f.root->resize(width, 700);
        QApplication::processEvents();
        const double expected = 0.95 * std::min(0.22 * width, std::max(0.16 * width, content));
        EXPECT_NEAR(f.root->sidebar()->width(), expected, 0.5) << width;
        EXPECT_EQ(f.root->page()->x(), f.root->sidebar()->width());
        EXPECT_EQ(f.root->page()->width(), width - f.root->sidebar()->width());
    }
}

TEST(RootView, HiddenSidebarIsGoneAndComesBackWithAnEmptySearch) {
    ReducedMotion reduced(true);
    Fixture f;
    f.root->sidebar()->searchField()->setText(QStringLiteral("mem"));
    EXPECT_EQ(f.root->sidebar()->rows().size(), 1u);
    f.nav().setSidebarVisible(false);
    EXPECT_FALSE(f.root->isSliding()); // reduced motion: at once
    EXPECT_EQ(f.root->sidebar(), nullptr);
    EXPECT_EQ(f.root->page()->x(), 0);
    EXPECT_EQ(f.root->page()->width(), 1240);

    f.nav().setSidebarVisible(true);
    ASSERT_NE(f.root->sidebar(), nullptr);
    EXPECT_TRUE(f.root->sidebar()->query().isEmpty());
    EXPECT_EQ(f.root->sidebar()->rows().size(), 22u);
    EXPECT_TRUE(f.root->sidebar()->showsLogo());
}

// The lockup heads the scrolling list, above the first group, and scrolls away with it: in a short
// window the list scrolls to the chosen page, whose row shows whole under the search field.
TEST(RootView, TheLockupHeadsTheScrollingList) {
    Fixture f;
    f.root->resize(960, 620);
    f.nav().setSelectedPage(Page::settings); // the last row: the list scrolls to it
    Sidebar* sidebar = f.root->sidebar();
    auto* scroll = sidebar->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(test::waitFor([&] { return scroll->verticalScrollBar()->value() > 0; }));
    auto* logo = sidebar->findChild<LogoLockup*>();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(scroll->widget()->isAncestorOf(logo));
    EXPECT_LT(logo->mapTo(scroll->widget(), QPoint()).y() + logo->height(),
              sidebar->rows().front()->mapTo(scroll->widget(), QPoint()).y());
    SidebarRow* chosen = sidebar->row(Page::settings);
    const QRect shown(chosen->mapTo(scroll->viewport(), QPoint()), chosen->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));

    sidebar->searchField()->setText(QStringLiteral("Mem"));
    EXPECT_FALSE(sidebar->showsLogo());
}

TEST(RootView, SidebarSlidesWhenMotionIsAllowed) {
    ReducedMotion allowed(false);
    Fixture f;
    f.nav().setSidebarVisible(false);
    EXPECT_TRUE(f.root->isSliding());
    ASSERT_NE(f.root->sidebar(), nullptr); // still on its way out
    ASSERT_TRUE(test::waitFor([&] { return !f.root->isSliding(); }));
    f.settle();
    EXPECT_EQ(f.root->sidebar(), nullptr);
    EXPECT_EQ(f.root->page()->x(), 0);

    f.nav().setSidebarVisible(true);
    EXPECT_TRUE(f.root->isSliding());
    ASSERT_TRUE(test::waitFor([&] { return !f.root->isSliding(); }));
    EXPECT_EQ(f.root->sidebar()->x(), 0);
    EXPECT_EQ(f.root->page()->x(), f.root->sidebar()->width());
}

TEST(RootView, SearchRequestFocusesTheFieldWithoutTouchingTheQuery) {
    ReducedMotion reduced(true);
    Fixture f;
    f.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.root.get()));
    QLineEdit* field = f.root->sidebar()->searchField();
    field->setText(QStringLiteral("me"));
    f.root->page()->setFocus();
    EXPECT_FALSE(field->hasFocus());
    f.nav().requestSidebarSearch();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("me"));

    // With the sidebar hidden, the request brings it back first.
    f.nav().setSidebarVisible(false);
    f.nav().requestSidebarSearch();
    EXPECT_TRUE(f.nav().sidebarVisible());
    ASSERT_NE(f.root->sidebar(), nullptr);
    EXPECT_TRUE(f.root->sidebar()->searchField()->hasFocus());
}

// The sidebar's search box is its capsule of the primary colour at 0.08 and nothing more at rest;
// with the focus the accent edge shows where typing goes.
TEST(RootView, SidebarSearchIsABareCapsuleUntilFocused) {
    Fixture f;
    f.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.root.get()));
    QWidget* box = f.root->sidebar()->searchField()->parentWidget();
    const bool dark = Theme::darkFor(box);
    const QColor ground = Theme::surfaces(dark).front().color;
    const auto painted = [&] {
        QImage image(box->size(), QImage::Format_RGB32);
        image.fill(ground);
        box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // Across the middle of the right-hand end: the outermost pixels, then the wash inside them.
    const auto edge = [&](const QImage& image) {
        double most = 1;
        for (int x = image.width() - 3; x < image.width(); ++x)
            most = std::max(most, Theme::contrast(image.pixelColor(x, image.height() / 2), ground));
        return most;
    };
    const QImage rest = painted();
    const QColor wash = Theme::over(Theme::withAlpha(Theme::primary(dark), 0.08), ground);
    const QColor inside = rest.pixelColor(rest.width() - 8, rest.height() / 2);
    EXPECT_LE(std::abs(inside.red() - wash.red()) + std::abs(inside.green() - wash.green()) + std::abs(inside.blue() - wash.blue()), 3)
        << inside.name().toStdString() << " for " << wash.name().toStdString();
    EXPECT_LT(edge(rest), 1.3);
    f.root->sidebar()->searchField()->setFocus();
    ASSERT_TRUE(f.root->sidebar()->searchField()->hasFocus());
    EXPECT_GE(edge(painted()), 3.0);
}

// A caret blinking in the search field would repaint it twice a second for as long as the window
// is open: the window opens with nothing focused that blinks, and Tab still leads to the field.
TEST(RootView, OpeningTheWindowLeavesTheSearchFieldUnfocused) {
    Fixture f;
    f.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.root.get()));
    QLineEdit* field = f.root->sidebar()->searchField();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.root.get(), Qt::Key_Tab);
    EXPECT_TRUE(field->hasFocus());
}

TEST(RootView, ClearButtonShowsOnlyWithAQueryAndEmptiesIt) {
    Fixture f;
    Sidebar* sidebar = f.root->sidebar();
    EXPECT_FALSE(sidebar->clearButton()->isVisible());
    sidebar->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(sidebar->clearButton()->isVisible());
    EXPECT_TRUE(sidebar->rows().empty());
    EXPECT_TRUE(sidebar->groupTitles().empty());
    EXPECT_FALSE(sidebar->showsLogo());
    click(sidebar->clearButton());
    EXPECT_TRUE(sidebar->query().isEmpty());
    EXPECT_FALSE(sidebar->clearButton()->isVisible());
    EXPECT_EQ(sidebar->rows().size(), 22u);
    EXPECT_EQ(sidebar->groupTitles(), (std::vector<QString>{QStringLiteral("Monitoring"), QStringLiteral("Activity"),
                                                           QStringLiteral("Developer"), QStringLiteral("Insights"),
                                                           QStringLiteral("System")}));
}

TEST(RootView, AlertsRowCountsTheLastDay) {
    Fixture f;
    const Date now = Clock::now();
    Sidebar* sidebar = f.root->sidebar();
    sidebar->setClock([now] { return now; });
    const auto alert = [](Date date) {
        return Alert{.id = UUID::random(), .date = date, .kind = AlertKind::lowStorage, .title = "Low", .subject = "/"};
    };
    f.model->alerts().handle({alert(now - 60), alert(now - 7200), alert(now - 86'000), alert(now - 86'400), alert(now - 2e5)});
    SidebarRow* alerts = sidebar->row(Page::alerts);
    EXPECT_EQ(alerts->badgeText(), QStringLiteral("3"));
    EXPECT_TRUE(alerts->accessibleDescription().startsWith(QStringLiteral("3 new")));
    EXPECT_EQ(sidebar->row(Page::history)->badgeText(), QString());

    std::vector<Alert> many;
    for (int i = 0; i < 150; ++i) many.push_back(alert(now - i));
    f.model->alerts().handle(std::move(many));
    EXPECT_EQ(alerts->badgeText(), QStringLiteral("99"));
    EXPECT_TRUE(alerts->accessibleDescription().startsWith(QStringLiteral("153 new")));
}

TEST(RootView, WelcomeSheetFollowsItsRequest) {
    Fixture f;
    // Asked for before any sheet exists: nothing is shown, so the first run is not over.
    f.nav().setShowWelcome(true);
    EXPECT_FALSE(f.model->settings().hasOnboarded());
    f.nav().setShowWelcome(false);

    int built = 0;
    f.root->setWelcomeSheet([&built](AppModel&, QWidget* parent) {
        ++built;
        return new QDialog(parent);
    });
    EXPECT_EQ(f.root->welcomeSheet(), nullptr);
    EXPECT_FALSE(f.model->settings().hasOnboarded());
    f.nav().setShowWelcome(true);
    ASSERT_NE(f.root->welcomeSheet(), nullptr);
    EXPECT_TRUE(f.root->welcomeSheet()->isVisible());
    EXPECT_TRUE(f.model->settings().hasOnboarded());
    f.root->welcomeSheet()->reject(); // however it closes, the request ends
    EXPECT_FALSE(f.nav().showWelcome());
    f.settle();
    EXPECT_EQ(f.root->welcomeSheet(), nullptr);
    EXPECT_EQ(built, 1);
    f.nav().setShowWelcome(true);
    EXPECT_EQ(built, 2);
    f.nav().setShowWelcome(false);
    f.settle();
    EXPECT_EQ(f.root->welcomeSheet(), nullptr);
}

// A welcome asked for while the window is still coming up waits for it to be active. Opened at
// once, the sheet took the activation, lost it to the window as the desktop activated that, and
// took it back: a screen reader heard the sheet come twice.
TEST(RootView, AWelcomeWaitsForTheWindowToComeUp) {
    test::TempDir dir;
    AppModel model(test::modelOptionsIn(dir));
    {
        RootView root(model);
        root.resize(1240, 800);
        root.setWelcomeSheet([](AppModel&, QWidget* parent) { return new QDialog(parent); });
        model.navigation().setShowWelcome(true);
        EXPECT_EQ(root.welcomeSheet(), nullptr);
        EXPECT_FALSE(model.settings().hasOnboarded());

        root.show();
        root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
        ASSERT_TRUE(test::waitFor([&root] { return root.welcomeSheet() && root.welcomeSheet()->isVisible(); }));
        EXPECT_TRUE(model.settings().hasOnboarded());
    }
    model.settleWorker(10);
}

// The welcome sheet closed ("Get Started", or "Privacy details", which opens the settings as the
// sheet goes), the keyboard goes on at the heading of the page the window shows, heard once as the
// window comes back: not at the sidebar that held the window's first focus, nor at the heading of
// the page left.
TEST(RootView, TheWelcomeSheetLeavesTheKeyboardOnThePagesHeading) {
    for (const bool privacy : {false, true}) {
        Fixture f;
        f.root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.root.get()));
        f.root->setWelcomeSheet([](AppModel&, QWidget* parent) {
            auto* sheet = new QDialog(parent);
            (new QPushButton(QStringLiteral("Get Started"), sheet))->setFocus();
            return sheet;
        });
        f.nav().setShowWelcome(true);
        QDialog* sheet = f.root->welcomeSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([sheet] { return QApplication::activeWindow() == sheet; })) << privacy;

        test::AccessEvents heard;
        if (privacy) {
            f.nav().setShowWelcome(false);
            f.nav().setSelectedPage(Page::settings);
        } else {
            sheet->accept();
        }
        f.root->activateWindow(); // as the desktop gives the window back its keyboard
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.root.get())) << privacy;
        QApplication::processEvents();
        f.settle();

        const Page shown = privacy ? Page::settings : Page::overview;
        auto* page = qobject_cast<PageScaffold*>(f.root->page());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), page->titleLine()) << privacy;
        // The heading alone (the offscreen platform may tell it again as the window comes back).
        const std::vector<QString> told = heard.focused();
        ASSERT_FALSE(told.empty()) << privacy;
        for (const QString& name : told) EXPECT_EQ(name, qs(title(shown))) << privacy;
    }
}

// A page chosen elsewhere (the --page argument, the Go menu, the popover) brings its sidebar row
// into view in a short window, and a new sidebar opens scrolled to it.
TEST(RootView, TheSelectedRowIsScrolledIntoView) {
    Fixture f;
    f.root->resize(960, 580);
    QApplication::processEvents();
    const auto rowInView = [&f](Page page) {
        SidebarRow* row = f.root->sidebar()->row(page);
        QWidget* viewport = row->parentWidget()->parentWidget();
        const QRect shown(row->mapTo(viewport, QPoint(0, 0)), row->size());
        return viewport->rect().contains(shown);
    };
    ASSERT_TRUE(rowInView(Page::overview));
    ASSERT_FALSE(rowInView(Page::devices)); // the window is too short for every row
    f.nav().setSelectedPage(Page::devices);
    QApplication::processEvents();
    EXPECT_TRUE(rowInView(Page::devices));
    f.nav().setSelectedPage(Page::overview);
    QApplication::processEvents();
    EXPECT_TRUE(rowInView(Page::overview));

    f.nav().setSelectedPage(Page::settings);
    f.nav().setSidebarVisible(false);
    f.nav().setSidebarVisible(true);
    QApplication::processEvents();
    EXPECT_TRUE(rowInView(Page::settings));
}

// The sidebar is one list: Tab reaches the chosen page's row and leaves for the page, the arrows
// walk the rows, Return opens the row's page, and Shift+Tab from the page comes back to the list.
TEST(RootView, TheSidebarIsOneTabStopThatTheArrowsWalk) {
    Fixture f;
    f.nav().setSelectedPage(Page::history);
    f.settle();
    f.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.root.get()));
    Sidebar* sidebar = f.root->sidebar();
    sidebar->searchField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sidebar->searchField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->row(Page::history));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->row(Page::sessions));
    EXPECT_EQ(f.nav().selectedPage(), Page::history) << "the arrows move the focus, not the page";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.nav().selectedPage(), Page::sessions);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* inPage = QApplication::focusWidget();
    ASSERT_NE(inPage, nullptr);
    EXPECT_TRUE(f.root->page()->isAncestorOf(inPage)) << "Tab leaves the list for the page";
    QTest::keyClick(inPage, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->row(Page::sessions));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->searchField());

    // Rows a search rebuilds stay between the field and the page.
    QTest::keyClicks(sidebar->searchField(), QStringLiteral("m"));
    QTest::keyClick(sidebar->searchField(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(sidebar->isAncestorOf(QApplication::focusWidget())) << describe(QApplication::focusWidget()).toStdString();
}

// Return in the search field opens the first page it found; with nothing typed, or nothing found,
// it opens none.
TEST(RootView, ReturnInTheSearchOpensTheFirstMatch) {
    Fixture f;
    Sidebar* sidebar = f.root->sidebar();
    QLineEdit* field = sidebar->searchField();
    const Page before = f.nav().selectedPage();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(f.nav().selectedPage(), before);
    QTest::keyClicks(field, QStringLiteral("zzz"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(f.nav().selectedPage(), before);
    field->clear();
    QTest::keyClicks(field, QStringLiteral("mem"));
    ASSERT_FALSE(sidebar->rows().empty());
    const Page first = sidebar->rows().front()->page();
    EXPECT_NE(first, before);
    QTest::keyClick(field, Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.nav().selectedPage(), first);
}

// "stor" shows History before Storage; Return opens Storage, whose title begins with it, and the
// keyboard goes on at the page's heading, so a reader hears which page opened.
TEST(RootView, ReturnInTheSearchSaysThePageThatOpened) {
    Fixture f;
    f.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.root.get()));
    QLineEdit* field = f.root->sidebar()->searchField();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, QStringLiteral("stor"));
    ASSERT_EQ(f.root->sidebar()->rows().front()->page(), Page::history);
    test::AccessEvents heard;
    QTest::keyClick(field, Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.nav().selectedPage(), Page::storage);
    auto* page = qobject_cast<PageScaffold*>(f.root->page());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->titleLine()->hasFocus());
    const auto focus = heard.of(QAccessible::Focus);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].name, QStringLiteral("Storage"));
    EXPECT_EQ(focus[0].role, QAccessible::Heading);
    // Tab goes on into the page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget()));
}

// The tables of the pages take one Tab stop each, with live rows: Tab from the control before
// lands on the table, the arrows move its current row, Tab leaves, Shift+Tab comes back to it.
TEST(RootView, EveryTableIsOneTabStop) {
    for (Page page : {Page::cpu, Page::memory, Page::applications, Page::processes}) {
        SCOPED_TRACE(toString(page));
        Fixture f;
        f.model->apply(busyMachine(0));
        f.nav().setSelectedPage(page);
        f.settle();
        f.root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.root.get()));
        ListTable* table = nullptr;
        for (auto* t : f.root->page()->findChildren<ListTable*>())
            if (t->isVisible() && (t->focusPolicy() & Qt::TabFocus)) table = t;
        ASSERT_NE(table, nullptr);
        ASSERT_GE(table->model()->rowCount(), 3);
        QWidget* before = table->previousInFocusChain();
        while (!before->isVisible() || !(before->focusPolicy() & Qt::TabFocus)) before = before->previousInFocusChain();

        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), table);
        QTest::keyClick(table, Qt::Key_Down);
        EXPECT_EQ(table->currentIndex().row(), 1);
        QTest::keyClick(table, Qt::Key_Tab);
        QWidget* after = QApplication::focusWidget();
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(after != table && !table->isAncestorOf(after)) << describe(after).toStdString();
        QTest::keyClick(after, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), table);
        EXPECT_EQ(table->currentIndex().row(), 1);
    }
}

// Pressing Tab, and Shift+Tab, through the whole window, every widget that takes the focus is in
// view and looks different with the focus than without it: a stop that draws nothing, or one
// scrolled out of sight, leaves the keyboard user lost.
TEST(RootView, EveryTabStopShowsTheFocus) {
    struct Case {
        Page page;
        int settingsTab; // the settings page's tab to walk, else -1
    };
    // With a machine at work, the overview, the health sections and the tables have their stops.
    std::vector<Case> cases{{Page::overview, -1}, {Page::health, -1}, {Page::applications, -1}, {Page::processes, -1}, {Page::history, -1}};
    for (int tab = 0; tab < static_cast<int>(SettingsPresenter::allTabs.size()); ++tab) cases.push_back({Page::settings, tab});
    for (const Case& c : cases) {
        for (bool dark : {false, true}) {
            for (bool backward : {false, true}) {
                Fixture f;
                Scheme scheme(dark);
                f.model->setWindowVisible(true); // health on every tick
                // The short window scrolls both the sidebar and the page.
                if (backward) f.root->resize(960, 620);
                f.nav().setSelectedPage(c.page);
                f.settle();
                for (double t : {0.0, 2.0, 4.0}) f.model->apply(busyMachine(t)); // to the page that samples
                QApplication::processEvents(); // cards made on the page show from the event loop
                if (c.settingsTab >= 0) {
                    auto* settings = qobject_cast<SettingsPage*>(f.root->page());
                    ASSERT_NE(settings, nullptr);
                    click(settings->tabStrip()->tabButton(c.settingsTab));
                    f.settle();
                    QApplication::processEvents(); // the new tab's cards show from the event loop
                }
                f.root->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(f.root.get()));
                const std::string label =
                    std::string(toString(c.page)) +
                    (c.settingsTab >= 0 ? " tab " + std::to_string(c.settingsTab) : std::string()) +
                    (dark ? " dark" : " light") + (backward ? " 960x620 backwards: " : ": ");
                const Qt::FocusReason reason = backward ? Qt::BacktabFocusReason : Qt::TabFocusReason;
                QLineEdit* search = f.root->sidebar()->searchField();
                search->setFocus(reason);
                int stops = 0;
                for (; stops < 300; ++stops) {
                    QWidget* w = QApplication::focusWidget();
                    ASSERT_NE(w, nullptr) << label << "nothing focused after " << stops << " stops";
                    if (stops > 0 && w == search) break;
                    const std::string where = label + describe(w).toStdString();
                    EXPECT_TRUE(w->isVisible()) << where;
                    EXPECT_FALSE(w->visibleRegion().isEmpty()) << where << " is scrolled out of view";
                    const QImage focused = around(f.root.get(), w);
                    w->clearFocus();
                    EXPECT_TRUE(focused != around(f.root.get(), w)) << where << " draws no focus";
                    w->setFocus(reason);
                    QTest::keyClick(w, Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
                }
                EXPECT_EQ(QApplication::focusWidget(), search) << label << "Tab never came back round";
                EXPECT_GT(stops, 3) << label << "the search field, the sidebar list and the page's own stops";
            }
        }
    }
}
