#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Lists/KeyedRowsModel.h"
#include "DesignSystem/Lists/ListHeader.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/Lists/RowDelegate.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Stepper.h"
#include "DesignSystem/TabStrip.h"
#include "DesignSystem/TextField.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/Toggle.h"
#include "DesignSystem/ToolbarRow.h"
#include "support/HeldKey.h"

using namespace quillmere;

namespace {

// The scheme set and `window` filled with a card's ground, the ground a focus ring must stand out
// from; returns that ground.
QColor onCardGround(QWidget& window, bool dark) {
    Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
    const QColor ground = Theme::surfaces(dark)[1].color;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, ground);
    window.setPalette(palette);
    return ground;
}

} // namespace

TEST(Button, RolesPaintFromTheTheme) {
    const bool dark = Theme::shared().isDark();
    Button primary(QStringLiteral("Analyze"), Button::Role::primary);
    Button secondary(QStringLiteral("Cancel"));
    Button destructive(QStringLiteral("Force Quit"), Button::Role::destructive);
    Button link(QStringLiteral("View All"), Button::Role::link);
    EXPECT_EQ(primary.fillColor(), Theme::brand());
    EXPECT_EQ(primary.textColor(), QColor(Qt::white));
    EXPECT_EQ(secondary.textColor(), Theme::primary(dark));
    EXPECT_EQ(destructive.textColor(), Theme::destructiveText(dark));
    EXPECT_EQ(link.fillColor().alpha(), 0);
    EXPECT_EQ(link.textColor(), Theme::text(Hues::accent, dark)); // the accent as text reads on its ground
    // The default destructive button of a dialog is filled red with white text.
    destructive.setDefault(true);
    EXPECT_EQ(destructive.fillColor(), Theme::destructiveFill());
    EXPECT_EQ(destructive.textColor(), QColor(Qt::white));
    // A row of buttons can share one width.
    secondary.setMinimumButtonWidth(120);
    EXPECT_EQ(secondary.sizeHint().width(), 120);
    Button small(QStringLiteral("Open Projects"));
    small.setControlSize(Button::Size::small);
    EXPECT_LT(small.sizeHint().height(), secondary.sizeHint().height());
}

namespace {

// Qt's warnings while alive, such as "QColor::setAlphaF: invalid value".
class WarningCatcher {
public:
    WarningCatcher() { previous_ = qInstallMessageHandler(&WarningCatcher::handle); }
    ~WarningCatcher() { qInstallMessageHandler(previous_); }
    static QStringList& seen() {
        static QStringList messages;
        return messages;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg) seen() << message;
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace

// Hovering deepens a plain button's fill in both schemes; in the light one, whose fill is nearly
// opaque, it stops at opaque rather than asking Qt for an opacity above 1.
TEST(Button, HoverFillsStayWithinOpacity) {
    WarningCatcher catcher;
    WarningCatcher::seen().clear();
    Theme& theme = Theme::shared();
    for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        theme.setAppearance(appearance);
        for (auto role : {Button::Role::primary, Button::Role::secondary, Button::Role::destructive, Button::Role::link}) {
            Button button(QStringLiteral("Export"), role);
            button.resize(button.sizeHint());
            const QColor resting = button.fillColor();
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&button, &enter);
            button.grab();
            const QColor hovered = button.fillColor();
            EXPECT_LE(hovered.alphaF(), 1.0f);
            if (role == Button::Role::secondary) {
                EXPECT_GE(hovered.alphaF(), resting.alphaF());
            }
        }
    }
    theme.setAppearance(Theme::Appearance::system);
    EXPECT_EQ(WarningCatcher::seen(), QStringList());
}

// A filled button's ring stands outside its fill, with the ground between them, so the focus shows
// at 3:1 against what surrounds it; also when the button fills its own slot (a prompt's action).
// An unfilled button draws its ring inside, as before.
TEST(Button, FilledButtonsRingOutsideTheirFill) {
    for (bool dark : {false, true}) {
        QWidget window;
        const QColor ground = onCardGround(window, dark);
        auto* slot = new QWidget(&window);
        auto* filled = new Button(QStringLiteral("Analyze Storage"), Button::Role::primary, slot);
        slot->setGeometry(40, 30, filled->sizeHint().width(), filled->sizeHint().height());
        filled->setGeometry(0, 0, slot->width(), slot->height());
        auto* plain = new Button(QStringLiteral("Rescan"), Button::Role::secondary, &window);
        plain->setGeometry(40, 90, plain->sizeHint().width(), plain->sizeHint().height());
        window.resize(260, 140);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        plain->setFocus(Qt::OtherFocusReason); // the window gave the first button the focus already
        for (Button* button : {filled, plain}) {
            button->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QImage shot = window.grab().toImage();
            const QPoint left = button->mapTo(&window, QPoint(0, button->height() / 2));
            double outside = 1;
            for (int dx = 1; dx <= 3; ++dx) outside = std::max(outside, Theme::contrast(shot.pixelColor(left.x() - dx, left.y()), ground));
            if (button == filled) {
                EXPECT_GE(outside, 3.0) << dark;
            } else {
                EXPECT_LT(outside, 1.2) << dark;
            }
        }
        plain->clearFocus();
    }
    Theme::shared().setAppearance(Theme::Appearance::system);
}

// Controls at rest stand out from their card at 3:1 by their edge, drawn on whole pixels at the
// screen's own density: a 1 px stroke between two pixels shows at half strength in each.
TEST(Controls, EdgesAtRestStandOutOnWholePixels) {
    Theme& theme = Theme::shared();
    for (bool dark : {false, true}) {
        theme.setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        const QColor card = Theme::surfaces(dark)[1].color;
        TextField field(QStringLiteral("Name"));
        Stepper stepper(0, 10, 1);
        SegmentedControl segments({QStringLiteral("Day"), QStringLiteral("Week")});
        MenuPicker picker({QStringLiteral("By kind"), QStringLiteral("By date")});
        SearchField search(QStringLiteral("Search"));
        for (const auto& [control, name] : {std::pair<QWidget*, const char*>{&field, "text field"},
                                            {&stepper, "stepper"}, {&segments, "segmented control"},
                                            {&picker, "menu picker"}, {&search, "search field"}}) {
            control->ensurePolished();
            control->resize(std::max(control->sizeHint().width(), 120), control->sizeHint().height());
            QImage image(control->size(), QImage::Format_RGB32);
            image.fill(card);
            control->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // The right-hand edge across the middle of the control: its outermost pixels.
            const int y = image.height() / 2;
            double edge = 1;
            for (int x = image.width() - 3; x < image.width(); ++x)
                edge = std::max(edge, Theme::contrast(image.pixelColor(x, y), card));
            EXPECT_GE(edge, 3.0) << (dark ? "dark " : "light ") << name;
        }
    }
    theme.setAppearance(Theme::Appearance::system);
}

TEST(SegmentedControl, ChosenFiresForTheUserOnly) {
    SegmentedControl picker({QStringLiteral("Overview"), QStringLiteral("Apps"), QStringLiteral("Dev")});
    picker.resize(picker.sizeHint());
    picker.show();
    QSignalSpy chosen(&picker, &SegmentedControl::chosen);
    picker.setCurrent(0);
    EXPECT_EQ(chosen.count(), 0);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(2).center());
    EXPECT_EQ(picker.current(), 2);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 2);
    QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segmentRect(2).center()); // already chosen
    EXPECT_EQ(chosen.count(), 0);
    QTest::keyClick(&picker, Qt::Key_Left);
    EXPECT_EQ(picker.current(), 1);
    QTest::keyClick(&picker, Qt::Key_Left);
    QTest::keyClick(&picker, Qt::Key_Left); // stops at the first
    EXPECT_EQ(picker.current(), 0);
    EXPECT_EQ(chosen.count(), 2);
    // Segments share the width equally.
    EXPECT_LE(std::abs(picker.segmentRect(0).width() - picker.segmentRect(2).width()), 1);
    picker.setCurrent(7); // no such segment: none chosen
    EXPECT_EQ(picker.current(), -1);
}

TEST(MenuPicker, ChosenFiresForTheUserOnly) {
    MenuPicker picker({QStringLiteral("Memory"), QStringLiteral("CPU"), QStringLiteral("R&D")});
    QSignalSpy chosen(&picker, &MenuPicker::chosen);
    EXPECT_EQ(picker.current(), 0);
    EXPECT_EQ(picker.text(), QStringLiteral("Memory"));
    picker.setCurrent(1);
    EXPECT_EQ(picker.text(), QStringLiteral("CPU"));
    EXPECT_EQ(chosen.count(), 0);
    const QList<QAction*> options = picker.menu()->actions();
    ASSERT_EQ(options.size(), 3);
    EXPECT_TRUE(options[1]->isChecked());
    EXPECT_EQ(options[2]->text(), QStringLiteral("R&&D")); // shown as typed, no shortcut mark
    options[2]->trigger();
    EXPECT_EQ(picker.current(), 2);
    EXPECT_TRUE(options[2]->isChecked() && !options[1]->isChecked());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 2);
    options[2]->trigger(); // already chosen
    EXPECT_EQ(chosen.count(), 0);
}

// The menu's row under the pointer carries white text at 4.5:1 in both schemes.
TEST(MenuPicker, TheHighlightedRowReads) {
    Theme& theme = Theme::shared();
    for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
        theme.setAppearance(appearance);
        MenuPicker picker({QStringLiteral("By kind"), QStringLiteral("By date")});
        picker.resize(picker.sizeHint());
        picker.show();
        QTest::mouseClick(&picker, Qt::LeftButton);
        ASSERT_TRUE(picker.menu()->isVisible());
        const QPalette palette = picker.menu()->palette();
        EXPECT_GE(Theme::contrast(palette.color(QPalette::HighlightedText), palette.color(QPalette::Highlight)), 4.5)
            << (appearance == Theme::Appearance::dark ? "dark" : "light");
        picker.menu()->hide();
    }
    theme.setAppearance(Theme::Appearance::system);
}

// A page's tabs: each as wide as its symbol and title (and badge), side by side without overlap; a
// click anywhere on one chooses it, also the current one, and a badge shows as given.
TEST(TabStrip, TabsFitTheirTitlesAndClicksChoose) {
    TabStrip tabs({{QStringLiteral("General"), "gearshape.fill"}, {QStringLiteral("Menu Bar"), "menubar.rectangle"},
                   {QStringLiteral("Updates"), ""}}); // the last has no symbol
    tabs.setCurrent(0);
    tabs.resize(tabs.sizeHint().width() + 50, tabs.sizeHint().height());
    tabs.show();
    const QFontMetrics fm(Theme::systemFont(13, QFont::DemiBold));
    for (int i = 0; i < tabs.count(); ++i) {
        const QRect r = tabs.tabButton(i)->geometry();
        EXPECT_GE(r.width(), fm.horizontalAdvance(tabs.tab(i).title) + 24) << i;
        if (i > 0) {
            EXPECT_LT(tabs.tabButton(i - 1)->geometry().right(), r.left()) << i;
        }
    }
    EXPECT_LT(tabs.tabButton(2)->width(), tabs.tabButton(1)->width()) << "no room kept for a missing symbol";
    QSignalSpy chosen(&tabs, &TabStrip::chosen);
    QTest::mouseClick(tabs.tabButton(1), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(tabs.current(), 1);
    QTest::mouseClick(tabs.tabButton(1), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 2);
    tabs.setCurrent(2);
    EXPECT_EQ(chosen.count(), 2) << "setCurrent is not the user's choice";
    const int before = tabs.tabButton(1)->sizeHint().width();
    tabs.setBadge(1, QStringLiteral("1.2 GB"));
    EXPECT_EQ(tabs.tabButton(1)->accessibleName(), QStringLiteral("Menu Bar, 1.2 GB"));
    EXPECT_GT(tabs.tabButton(1)->sizeHint().width(), before);
}

// A screen reader hears a tab list of page tabs, the current one selected, and can press one; a
// checkable button would be read as a check box.
TEST(TabStrip, ScreenReadersHearPageTabs) {
    TabStrip tabs({{QStringLiteral("General"), "gearshape.fill"}, {QStringLiteral("Data"), "externaldrive.fill"}});
    tabs.setCurrent(1);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&tabs);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    const auto tab = [&tabs](int i) { return QAccessible::queryAccessibleInterface(tabs.tabButton(i)); };
    for (int i = 0; i < tabs.count(); ++i) {
        ASSERT_NE(tab(i), nullptr) << i;
        EXPECT_EQ(tab(i)->role(), QAccessible::PageTab) << i;
        EXPECT_EQ(tab(i)->text(QAccessible::Name), tabs.tab(i).title) << i;
        EXPECT_TRUE(tab(i)->state().selectable) << i;
        EXPECT_FALSE(tab(i)->state().checkable) << i;
        EXPECT_EQ(tab(i)->state().selected, i == 1) << i;
    }
    QSignalSpy chosen(&tabs, &TabStrip::chosen);
    ASSERT_NE(tab(0)->actionInterface(), nullptr);
    tab(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(tabs.current(), 0);
    EXPECT_TRUE(tab(0)->state().selected);
    EXPECT_FALSE(tab(1)->state().selected);
}

// In a strip narrower than its tabs, a tab the keyboard reaches from outside the strip (Shift+Tab
// from the page below) scrolls into view.
TEST(TabStrip, ATabTheKeyboardReachesScrollsIntoView) {
    QWidget window;
    auto* line = new QLineEdit(&window);
    TabStrip* tabs = new TabStrip({{QStringLiteral("Overview"), "chart.pie"}, {QStringLiteral("Cleanup"), "sparkles"},
                                   {QStringLiteral("Large Files"), "doc.badge.ellipsis"}, {QStringLiteral("Explorer"), ""}},
                                  &window);
    tabs->setGeometry(0, 40, 160, tabs->height());
    line->setGeometry(0, 0, 100, 30);
    window.resize(200, 120);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAbstractButton* last = tabs->tabButton(tabs->count() - 1);
    ASSERT_TRUE(last->visibleRegion().isEmpty());
    line->setFocus(Qt::TabFocusReason);
    QTest::keyClick(line, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(last->hasFocus());
    EXPECT_FALSE(last->visibleRegion().isEmpty());
    EXPECT_GT(tabs->horizontalScrollBar()->value(), 0);
}

TEST(Stepper, EndsDisableTheirButtonAndEmitNothing) {
    Stepper stepper(1, 3);
    stepper.setFormatter([](int v) { return QString::number(v) + QStringLiteral(" s"); });
    QSignalSpy changed(&stepper, &Stepper::valueChanged);
    stepper.setValue(9); // clamped, silent
    EXPECT_EQ(stepper.value(), 3);
    EXPECT_EQ(stepper.text(), QStringLiteral("3 s"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(stepper.incrementButton()->isEnabled());
    stepper.incrementButton()->click();
    EXPECT_EQ(changed.count(), 0);
    stepper.decrementButton()->click();
    stepper.decrementButton()->click();
    EXPECT_EQ(stepper.value(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(stepper.decrementButton()->isEnabled());
    QTest::keyClick(&stepper, Qt::Key_Down); // the lower end: nothing
    EXPECT_EQ(changed.count(), 2);
    QTest::keyClick(&stepper, Qt::Key_Up);
    EXPECT_EQ(stepper.value(), 2);
    EXPECT_TRUE(stepper.decrementButton()->isEnabled() && stepper.incrementButton()->isEnabled());
}

// The keyboard's focus rings the capsule of − and + with 2 px that stand at 3:1 or more from the
// ground round it, in both schemes; a change of the edge's colour alone came to 1.5:1.
TEST(Stepper, TheKeyboardsFocusRingsItsButtons) {
    for (bool dark : {false, true}) {
        QWidget window;
        const QColor ground = onCardGround(window, dark);
        auto* other = new QPushButton(QStringLiteral("Other"), &window);
        other->setGeometry(4, 4, 60, 20);
        auto* stepper = new Stepper(60, 180, 60, &window);
        stepper->setGeometry(40, 50, 140, stepper->sizeHint().height());
        window.resize(240, 120);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const auto above = [&] {
            QCoreApplication::processEvents();
            const QImage shot = window.grab().toImage();
            const QPoint top = stepper->incrementButton()->mapTo(&window, QPoint(stepper->incrementButton()->width() / 2, 0));
            double most = 1;
            for (int dy = 1; dy <= 3; ++dy) most = std::max(most, Theme::contrast(shot.pixelColor(top.x(), top.y() - dy), ground));
            return most;
        };
        stepper->setFocus(Qt::MouseFocusReason);
        EXPECT_LT(above(), 1.2) << dark << ": a click's focus draws no ring";
        other->setFocus(Qt::TabFocusReason);
        stepper->setFocus(Qt::TabFocusReason);
        EXPECT_GE(above(), 3.0) << dark;
    }
    Theme::shared().setAppearance(Theme::Appearance::system);
}

// Every control that presses takes Space and Return alike, and a key held down presses once: a
// tick under a held Space does not flicker on and off with the key's repeats, whether they come
// marked or as a bridge hands them on. Ctrl+Return is some shortcut's, not a press.
TEST(Controls, SpaceAndReturnPressOnceHoweverLongTheyAreHeld) {
    QWidget window;
    Button button(QStringLiteral("Scan"), Button::Role::secondary, &window);
    TabStripButton tab({.title = QStringLiteral("Cleanup")}, &window);
    QWidget row(&window);
    Clickable* click = Clickable::attach(&row);
    int buttonPresses = 0, tabPresses = 0, rowPresses = 0;
    QObject::connect(&button, &Button::clicked, [&] { ++buttonPresses; });
    QObject::connect(&tab, &TabStripButton::clicked, [&] { ++tabPresses; });
    QObject::connect(click, &Clickable::clicked, [&] { ++rowPresses; });
    struct Case {
        const char* name;
        QWidget* widget;
        int& presses;
    };
    for (const Case& c : {Case{"button", &button, buttonPresses}, Case{"tab", &tab, tabPresses}, Case{"row", &row, rowPresses}}) {
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            for (test::Repeats form : {test::Repeats::paired, test::Repeats::bridged}) {
                c.presses = 0;
                test::holdKey(c.widget, key, 4, Qt::NoModifier, form);
                EXPECT_EQ(c.presses, 1) << c.name << " " << key << (form == test::Repeats::bridged ? " bridged" : "");
            }
        test::holdKey(c.widget, Qt::Key_Return, 0, Qt::ControlModifier);
        EXPECT_EQ(c.presses, 1) << c.name << " with Ctrl";
    }
}

// A menu opened from the keyboard opens on an item, so a reader hears one and Return takes it: a
// picker's chosen option, else the first that can be taken. One a click opens stands on none.
TEST(Controls, MenusOpenedFromTheKeyboardOpenOnAnItem) {
    QWidget window;
    MenuPicker sort({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date")}, &window);
    sort.setCurrent(1);
    Button exporter(QStringLiteral("Export"), Button::Role::secondary, &window);
    exporter.move(0, 40);
    auto* menu = new QMenu(&exporter);
    menu->addAction(QStringLiteral("Heading"))->setEnabled(false);
    QAction* csv = menu->addAction(QStringLiteral("CSV"));
    menu->addAction(QStringLiteral("PNG"));
    exporter.setPopupMenu(menu);
    window.show();
    struct Case {
        QPushButton* button;
        QAction* expected;
    };
    for (const Case& c : {Case{&sort, sort.menu()->actions().at(1)}, Case{&exporter, csv}}) {
        QMenu* opened = c.button == &sort ? sort.menu() : menu;
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
            QTest::keyClick(c.button, key);
            ASSERT_TRUE(opened->isVisible()) << c.button->text().toStdString() << " " << key;
            EXPECT_EQ(opened->activeAction(), c.expected) << c.button->text().toStdString() << " " << key;
            opened->hide();
        }
        QTest::mouseClick(c.button, Qt::LeftButton);
        ASSERT_TRUE(opened->isVisible()) << c.button->text().toStdString();
        EXPECT_EQ(opened->activeAction(), nullptr) << c.button->text().toStdString();
        opened->hide();
    }
}

TEST(Toggle, ClickAndSpaceSwitchIt) {
    Toggle toggle;
    toggle.resize(toggle.sizeHint());
    toggle.show();
    QSignalSpy toggled(&toggle, &Toggle::toggled);
    QTest::mouseClick(&toggle, Qt::LeftButton, {}, toggle.rect().center());
    EXPECT_TRUE(toggle.isChecked());
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(toggled.count(), 2);
}

TEST(SearchField, ClearButtonShowsWithTextAndEmptiesIt) {
    SearchField search;
    search.show();
    QSignalSpy changed(&search, &SearchField::textChanged);
    EXPECT_FALSE(search.clearButton()->isVisible());
    QTest::keyClicks(search.lineEdit(), QStringLiteral(" a"));
    EXPECT_EQ(search.text(), QStringLiteral(" a")); // untrimmed: the page decides
    EXPECT_TRUE(search.clearButton()->isVisible());
    search.clearButton()->click();
    EXPECT_TRUE(search.text().isEmpty());
    EXPECT_FALSE(search.clearButton()->isVisible());
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(search.lineEdit()->palette().color(QPalette::Text), Theme::shared().primary());
}

TEST(ToolbarRow, LeadingControlsLeftTrailingRight) {
    ToolbarRow bar;
    auto* search = new SearchField();
    auto* picker = new SegmentedControl({QStringLiteral("Map"), QStringLiteral("List")});
    auto* button = new Button(QStringLiteral("Refresh"));
    bar.addLeading(search, 1);
    bar.addLeading(picker);
    bar.addTrailing(button);
    bar.resize(800, 32);
    bar.show();
    EXPECT_EQ(search->x(), 0);
    EXPECT_GT(picker->x(), search->geometry().right());
    EXPECT_EQ(button->geometry().right(), 799);
    EXPECT_GT(search->width(), 300); // the stretching control takes the room
}

TEST(EmptyState, ActionButtonUnderTheMessage) {
    EmptyState empty(QStringLiteral("No projects"), "folder", QStringLiteral("Start a development server."));
    EXPECT_EQ(empty.actionButton(), nullptr);
    empty.setAction(QStringLiteral("Open Projects"));
    ASSERT_NE(empty.actionButton(), nullptr);
    EXPECT_EQ(empty.actionButton()->role(), Button::Role::secondary);
    QSignalSpy chosen(&empty, &EmptyState::actionChosen);
    empty.resize(500, 240);
    empty.show();
    QTest::mouseClick(empty.actionButton(), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 1);
}

namespace {

struct PortRow {
    std::string port;
    std::string owner;
    double memory = 0;
    bool operator==(const PortRow&) const = default;
    std::string key() const { return port; }
    static int columnCount() { return 3; }
    static QVariant header(int column) {
        return std::array{QStringLiteral("Port"), QStringLiteral("Owner"), QStringLiteral("Memory")}[static_cast<size_t>(column)];
    }
    QVariant data(int column, int role) const {
        if (role == Roles::sort) return column == 2 ? QVariant(memory) : QVariant(QString::fromStdString(column ? owner : port));
        if (role == Qt::DisplayRole) return column == 2 ? QString::number(memory) : QString::fromStdString(column ? owner : port);
        if (role == Roles::foreground && column == 1 && owner == "Unavailable") return static_cast<int>(Foreground::secondary);
        return {};
    }
};

} // namespace

// Sorted by a header click, the selection stays on its key while rows change; an unsortable
// column keeps the order.
TEST(ListTable, SortsByHeaderAndKeepsTheSelectedKeyAcrossUpdates) {
    KeyedRowsModel<PortRow> model;
    ListTable table;
    table.setSourceModel(&model);
    table.setSortable(1, false);
    table.resize(500, 300);
    table.show();
    model.setRows({{"8080", "node", 300}, {"5432", "postgres", 900}, {"3000", "Unavailable", 100}});
    table.sortByColumn(2, Qt::DescendingOrder);
    const auto keysShown = [&table] {
        std::vector<std::string> out;
        for (int r = 0; r < table.proxy()->rowCount(); ++r)
            out.push_back(table.proxy()->index(r, 0).data(Roles::key).toString().toStdString());
        return out;
    };
    EXPECT_EQ(keysShown(), (std::vector<std::string>{"5432", "8080", "3000"}));
    ASSERT_TRUE(table.selectKey("8080"));
    EXPECT_EQ(table.selectedKey(), "8080");

    model.setRows({{"8080", "node", 1200}, {"5432", "postgres", 900}, {"9000", "python3", 50}});
    EXPECT_EQ(keysShown(), (std::vector<std::string>{"8080", "5432", "9000"}));
    EXPECT_EQ(table.selectedKey(), "8080");

    const QRect owner(table.horizontalHeader()->sectionViewportPosition(1), 0, table.horizontalHeader()->sectionSize(1),
                      table.horizontalHeader()->height());
    QTest::mouseClick(table.horizontalHeader()->viewport(), Qt::LeftButton, {}, owner.center());
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 2); // unsortable: nothing changed
    const QRect port(table.horizontalHeader()->sectionViewportPosition(0), 0, table.horizontalHeader()->sectionSize(0),
                     table.horizontalHeader()->height());
    QTest::mouseClick(table.horizontalHeader()->viewport(), Qt::LeftButton, {}, port.center());
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 0);
    EXPECT_EQ(table.selectedKey(), "8080");

    // Text colours: "Unavailable" by its role, others primary.
    model.setRows({{"3000", "Unavailable", 100}});
    const QModelIndex muted = table.proxy()->index(0, 1);
    EXPECT_EQ(RowDelegate::textColor(muted), Theme::shared().secondary());
    EXPECT_EQ(RowDelegate::textColor(table.proxy()->index(0, 0)), Theme::shared().primary());
}

namespace {

// A row that says where the presenter put it.
struct RankedRow {
    std::string id;
    double value = 0;
    int rank = 0;
    bool operator==(const RankedRow&) const = default;
    std::string key() const { return id; }
    static int columnCount() { return 2; }
    static QVariant header(int column) { return column == 0 ? QStringLiteral("Name") : QStringLiteral("Value"); }
    QVariant data(int column, int role) const {
        if (role == Roles::sort) return column == 0 ? QVariant(QString::fromStdString(id)) : QVariant(value);
        if (role == Roles::order) return rank;
        if (role == Qt::DisplayRole) return QString::fromStdString(id);
        return {};
    }
};

} // namespace

// Ties keep the presenter's order in both directions, not the order rows came in; text sorts in
// the language's order whatever its case; Return on a row activates it.
namespace {

// A name and two figures, the figures right-aligned as tables align them.
struct FigureRow {
    std::string id;
    double cpu = 0, memory = 0;
    bool operator==(const FigureRow&) const = default;
    std::string key() const { return id; }
    static int columnCount() { return 3; }
    static QVariant header(int column) {
        return column == 0 ? QStringLiteral("Name") : column == 1 ? QStringLiteral("CPU") : QStringLiteral("Memory");
    }
    QVariant data(int column, int role) const {
        if (role == Qt::TextAlignmentRole) return int(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        if (role == Roles::sort) return column == 0 ? QVariant(QString::fromStdString(id)) : QVariant(column == 1 ? cpu : memory);
        if (role == Qt::DisplayRole) return column == 0 ? QString::fromStdString(id) : QString::number(column == 1 ? cpu : memory);
        return {};
    }
};

// The columns of a section that hold ink: anything that stands out from the header's own colour.
std::pair<int, int> inkSpan(const QImage& image, int left, int right) {
    const QRgb ground = image.pixel(left + 1, 1);
    int first = -1, last = -1;
    for (int x = left; x < right; ++x)
        for (int y = 0; y < image.height() - 2; ++y) // not the hairline under the titles
            if (Theme::contrast(QColor(image.pixel(x, y)), QColor(ground)) > 1.5) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

} // namespace

// The sort arrow sits beside the title it sorts, in that title's column: left of a right-aligned
// title (never out by the column before it), right of a left-aligned one.
TEST(ListHeader, TheSortArrowSitsBesideItsTitle) {
    KeyedRowsModel<FigureRow> model;
    ListTable table;
    table.setSourceModel(&model);
    table.resize(600, 200);
    table.show();
    model.setRows({{"a", 1, 2}});
    QHeaderView* header = table.horizontalHeader();
    for (int c = 0; c < 3; ++c) header->resizeSection(c, 180);
    const QFontMetrics metrics(header->font());
    for (int column : {2, 0}) {
        table.sortByColumn(column, Qt::DescendingOrder);
        const QImage image = header->grab().toImage();
        const int left = header->sectionViewportPosition(column), right = left + header->sectionSize(column);
        const auto [first, last] = inkSpan(image, left, right);
        ASSERT_GE(first, 0) << column;
        // Title, a 4 px gap and the 9 px arrow, within the 8 px padding, give or take antialiasing.
        const int block = metrics.horizontalAdvance(FigureRow::header(column).toString()) + 4 + 9;
        if (column == 2) EXPECT_GE(first, right - 8 - block - 2) << "the arrow strays from Memory";
        else EXPECT_LE(last, left + 8 + block + 2) << "the arrow strays from Name";
    }
}

TEST(ListTable, TiesKeepThePresentersOrderAndTextIgnoresCase) {
    KeyedRowsModel<RankedRow> model;
    ListTable table;
    table.setSourceModel(&model);
    table.resize(400, 300);
    table.show();
    model.setRows({{"c", 1, 2}, {"Banana", 5, 1}});
    model.setRows({{"c", 1, 2}, {"Banana", 5, 1}, {"apple", 1, 0}}); // apple arrives last, first in order
    const auto shown = [&table] {
        std::vector<std::string> out;
        for (int r = 0; r < table.proxy()->rowCount(); ++r)
            out.push_back(table.proxy()->index(r, 0).data(Roles::key).toString().toStdString());
        return out;
    };
    table.sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Banana", "apple", "c"}));
    table.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(shown(), (std::vector<std::string>{"apple", "c", "Banana"}));
    table.sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(shown(), (std::vector<std::string>{"apple", "Banana", "c"}));

    QSignalSpy activated(&table, &ListTable::rowActivated);
    table.setCurrentIndex(table.proxy()->index(1, 0));
    QTest::keyClick(&table, Qt::Key_Return);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.takeFirst().at(0).value<std::string>(), "Banana");
    // A double click is one activation.
    const QPoint row = table.visualRect(table.proxy()->index(0, 0)).center();
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, row);
    EXPECT_EQ(activated.count(), 1);
}

namespace {

// A row whose name comes from outside, with the name as its tooltip.
struct NamedRow {
    std::string name;
    bool operator==(const NamedRow&) const = default;
    std::string key() const { return name; }
    static int columnCount() { return 1; }
    static QVariant header(int) { return QStringLiteral("Name"); }
    QVariant data(int, int role) const {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return QString::fromStdString(name);
        return {};
    }
};

} // namespace

TEST(ListTable, TooltipsShowOutsideTextAsTyped) {
    KeyedRowsModel<NamedRow> model;
    ListTable table;
    table.setSourceModel(&model);
    table.resize(300, 200);
    table.show();
    model.setRows({{"<b>x</b>"}});
    const QModelIndex cell = table.proxy()->index(0, 0);
    const QPoint at = table.visualRect(cell).center();
    QHelpEvent event(QEvent::ToolTip, at, table.viewport()->mapToGlobal(at));
    QStyleOptionViewItem option;
    option.rect = table.visualRect(cell);
    ASSERT_TRUE(table.itemDelegate()->helpEvent(&event, &table, option, cell));
    EXPECT_EQ(QToolTip::text(), plainToolTip(QStringLiteral("<b>x</b>")));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
}

// Return held on a row opens what it opens once (an application's detail): its repeats would open
// and close it on and on.
TEST(ListTable, AHeldReturnActivatesTheRowOnce) {
    KeyedRowsModel<NamedRow> model;
    ListTable table;
    table.setSourceModel(&model);
    table.resize(300, 200);
    table.show();
    model.setRows({{"a"}, {"b"}});
    table.setCurrentIndex(table.proxy()->index(1, 0));
    std::vector<std::string> activated;
    QObject::connect(&table, &ListTable::rowActivated, [&](const std::string& key) { activated.push_back(key); });
    test::holdKey(&table, Qt::Key_Return, 30);
    test::holdKey(&table, Qt::Key_Enter, 3, Qt::KeypadModifier, test::Repeats::bridged);
    EXPECT_EQ(activated, (std::vector<std::string>{"b", "b"}));
}
