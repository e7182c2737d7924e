#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAbstractTableModel>
#include <QDBusConnection>
#include <QHBoxLayout>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "DesignSystem/Bars.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Lists/ListTable.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/MetricTile.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Stepper.h"
#include "DesignSystem/SurfaceButton.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Toggle.h"
#include "support/AccessEvents.h"
#include "support/EndProcess.h"
#include "support/EventLoop.h"
#include "support/PrivateSessionBus.h"

using namespace quillmere;
using quillmere::test::AccessEvents;

namespace {

QAccessibleInterface* reader(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

void press(QAccessibleInterface* iface, const QString& action = QAccessibleActionInterface::pressAction()) {
    ASSERT_NE(iface->actionInterface(), nullptr);
    ASSERT_TRUE(iface->actionInterface()->actionNames().contains(action));
    iface->actionInterface()->doAction(action);
}

} // namespace

// Rows of files with a tick each, as the organizer's table keeps them: a tick's change comes as a
// change of the whole row, as a model that updates its rows by key sends it.
class TickedFiles : public QAbstractTableModel {
public:
    std::vector<std::pair<QString, bool>> rows{{QStringLiteral("a.txt"), false}, {QStringLiteral("b.txt"), false}};

    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& [name, ticked] = rows.at(static_cast<size_t>(index.row()));
        if (index.column() == 1) return role == Qt::DisplayRole ? QVariant(name) : QVariant();
        if (role == Qt::CheckStateRole) return ticked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole) return name;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractTableModel::flags(index) | (index.column() == 0 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags);
    }
    void toggle(int row) {
        rows.at(static_cast<size_t>(row)).second ^= true;
        emit dataChanged(index(row, 0), index(row, 1));
    }
};

// Whatever is made clickable is a push button to a screen reader, named by its name or else by the
// texts it shows, whose press does what a click does; its labels are folded into it, while a
// control inside it stays a child of its own.
TEST(Accessibility, ClickableSurfacesAreButtonsThatPress) {
    SurfaceButton tile(GlassShape::rounded(12), std::nullopt);
    auto* row = new QHBoxLayout(&tile);
    row->addWidget(new Label(QStringLiteral("Memory"), QFont(), Foreground::primary, &tile));
    row->addWidget(new Label(QStringLiteral("8 GB"), QFont(), Foreground::primary, &tile));
    auto* inner = new Button(QStringLiteral("Stop…"), Button::Role::secondary, &tile);
    row->addWidget(inner);
    setPlainToolTip(&tile, QStringLiteral("Opens <Memory> details"));

    QAccessibleInterface* a = reader(&tile);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Memory, 8 GB"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Opens <Memory> details")); // words, not markup
    ASSERT_EQ(a->childCount(), 1);
    EXPECT_EQ(a->child(0)->object(), inner);
    EXPECT_EQ(a->indexOfChild(a->child(0)), 0);

    QSignalSpy clicked(&tile, &SurfaceButton::clicked);
    press(a);
    EXPECT_EQ(clicked.count(), 1);

    tile.setAccessibleName(QStringLiteral("Memory, 8 GB used"));
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Memory, 8 GB used"));

    // Whose click does nothing is text, with nothing to press.
    Clickable::of(&tile)->setEnabled(false);
    EXPECT_EQ(a->role(), QAccessible::StaticText);
    EXPECT_FALSE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // A label made clickable (a crumb of a path) is named by its own text.
    Label crumb(QStringLiteral("Documents"), QFont(), Foreground::primary);
    Clickable::attach(&crumb);
    EXPECT_EQ(reader(&crumb)->role(), QAccessible::Button);
    EXPECT_EQ(reader(&crumb)->text(QAccessible::Name), QStringLiteral("Documents"));
}

// States are states: a row that chooses a page is a selected page tab, a button that opens a popup
// is expanded while it is open, and a tick is checked; none of them are words in a description.
TEST(Accessibility, ClickableStatesAreStates) {
    QWidget row;
    Clickable* click = Clickable::attach(&row);
    QAccessibleInterface* a = reader(&row);
    EXPECT_FALSE(a->state().selectable || a->state().checkable || a->state().expandable);

    struct Case {
        std::function<void(bool)> set;
        std::function<bool(QAccessible::State)> able, on;
    };
    const std::vector<Case> cases{
        {[click](bool v) { click->setSelected(v); }, [](auto s) { return s.selectable; }, [](auto s) { return s.selected; }},
        {[click](bool v) { click->setChecked(v); }, [](auto s) { return s.checkable; }, [](auto s) { return s.checked; }},
        {[click](bool v) { click->setExpanded(v); }, [](auto s) { return s.expandable; }, [](auto s) { return s.expanded; }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].set(false);
        EXPECT_TRUE(cases[i].able(a->state())) << i;
        EXPECT_FALSE(cases[i].on(a->state())) << i;
        cases[i].set(true);
        EXPECT_TRUE(cases[i].on(a->state())) << i;
    }
    // A box ticking a group that is partly ticked is mixed, neither checked nor not.
    click->setCheckState(Qt::PartiallyChecked);
    EXPECT_TRUE(a->state().checkStateMixed);
    EXPECT_FALSE(a->state().checked);
    click->setCheckState(Qt::Checked);
    EXPECT_FALSE(a->state().checkStateMixed);
    click->setRole(QAccessible::PageTab);
    EXPECT_EQ(a->role(), QAccessible::PageTab);
    EXPECT_TRUE(row.accessibleDescription().isEmpty());
    // A checkable one also offers the toggle action, which clicks as a press does.
    QSignalSpy clicked(click, &Clickable::clicked);
    press(a, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(clicked.count(), 1);
}

// A reader speaks the new name of the element it rests on, so a tick that gives a tile, a bar or
// a pill the text it already has announces nothing; a changed figure still is announced, once, by
// the element a reader meets (the tile), not by the label and bar folded into it.
TEST(Accessibility, OnlyChangedNamesAndDescriptionsAreAnnounced) {
    AccessEvents heard;
    QWidget pill;
    Accessibility::setName(&pill, QStringLiteral("All Systems Normal"));
    Accessibility::setDescription(&pill, QStringLiteral("Shows what needs attention"));
    Accessibility::setName(&pill, QStringLiteral("All Systems Normal"));
    Accessibility::setDescription(&pill, QStringLiteral("Shows what needs attention"));
    EXPECT_EQ(heard.count(&pill, QAccessible::NameChanged), 1);
    EXPECT_EQ(heard.count(&pill, QAccessible::DescriptionChanged), 1);
    Accessibility::setName(&pill, QStringLiteral("Attention Needed"));
    EXPECT_EQ(heard.count(&pill, QAccessible::NameChanged), 2);
    EXPECT_EQ(pill.accessibleName(), QStringLiteral("Attention Needed"));

    // Through the components: a tile given the same figure again, and a bar whose share moved
    // within the same whole percent.
    MetricTile::Data data{.title = QStringLiteral("CPU"), .symbol = "cpu", .value = QStringLiteral("1%"),
                          .progress = 0.011, .hint = QStringLiteral("Opens CPU details")};
    MetricTile tile(data, false);
    UsageBar bar(0.011, Hue::blue, 6);
    heard.clear();
    data.progress = 0.012;
    tile.setData(data);
    bar.setFraction(0.012);
    EXPECT_EQ(heard.spokenChanges(), 0);
    data.value = QStringLiteral("2%");
    data.progress = 0.02;
    tile.setData(data);
    bar.setFraction(0.02);
    EXPECT_EQ(heard.count(&tile, QAccessible::NameChanged), 1);
    EXPECT_EQ(heard.count(&bar, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(heard.spokenChanges(), 2);
    EXPECT_EQ(tile.valueLabel()->text(), QStringLiteral("2%"));
}

// A tick is heard in both states and as it changes. Qt's bridge sends "checked" but no
// "checkable", so an unticked cell says so in its description; and Qt announces nothing when a
// cell's tick flips, so the table does, for the row the keyboard rests on.
TEST(Accessibility, ATablesTicksAreHeardInBothStatesAndAsTheyFlip) {
    TickedFiles files;
    ListTable table;
    table.setSourceModel(&files);
    table.resize(300, 200);
    table.show();
    table.setFocus(Qt::TabFocusReason);
    table.setCurrentIndex(table.model()->index(0, 0));
    QAccessibleTableInterface* cells = reader(&table)->tableInterface();
    ASSERT_NE(cells, nullptr);
    QAccessibleInterface* a = cells->cellAt(0, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("a.txt"));
    EXPECT_FALSE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Not selected"));
    EXPECT_EQ(cells->cellAt(0, 1)->text(QAccessible::Description), QString()); // no tick, no word

    AccessEvents heard;
    files.toggle(0);
    EXPECT_TRUE(a->state().checked);
    EXPECT_EQ(a->text(QAccessible::Description), QString());
    files.toggle(0);
    // Each way, the description that says whether it is ticked is told before the tick, so a
    // reader never speaks "checked" with "Not selected" it was told before.
    const auto cell = heard.where([](const AccessEvents::Event& e) { return e.name == QStringLiteral("a.txt"); });
    ASSERT_EQ(cell.size(), 4u);
    for (size_t flip = 0; flip < 2; ++flip) {
        EXPECT_EQ(cell[2 * flip].type, QAccessible::DescriptionChanged) << flip;
        EXPECT_EQ(cell[2 * flip].description, flip == 0 ? QString() : QStringLiteral("Not selected")) << flip;
        EXPECT_EQ(cell[2 * flip + 1].type, QAccessible::StateChanged) << flip;
        EXPECT_EQ(cell[2 * flip + 1].state.checked, flip == 0) << flip;
    }
    files.toggle(1); // not where the keyboard is
    EXPECT_EQ(heard.ticked(), (std::vector<QString>{QStringLiteral("a.txt"), QStringLiteral("a.txt")}));
    QTest::keyClick(&table, Qt::Key_Down);
    files.toggle(1);
    EXPECT_EQ(heard.ticked().size(), 3u);
}

// A button is heard by the title it shows, an ampersand included, and an ampersand marks no
// shortcut: Alt+Space must not confirm a move of files.
TEST(Accessibility, ButtonsKeepTheirAmpersand) {
    Button confirm(QStringLiteral("Confirm & Move 43 Files"), Button::Role::primary);
    QAccessibleInterface* a = reader(&confirm);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Confirm & Move 43 Files"));
    QSignalSpy clicked(&confirm, &Button::clicked);
    press(a);
    EXPECT_EQ(clicked.count(), 1);

    QWidget window;
    auto* sort = new Button(QStringLiteral("Sort & Organize…"), Button::Role::primary, &window);
    auto* plain = new QPushButton(QStringLiteral("&Hold"), &window); // shortcuts do reach the window
    plain->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy sorted(sort, &Button::clicked), held(plain, &QPushButton::clicked);
    QTest::keyClick(&window, Qt::Key_H, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(held.wait(1000));
    EXPECT_EQ(sorted.count(), 0);

    MenuPicker picker({QStringLiteral("Size"), QStringLiteral("Name & Kind")});
    picker.setAccessibleName(QStringLiteral("Sort"));
    picker.setCurrent(1);
    QAccessibleInterface* p = reader(&picker);
    EXPECT_EQ(p->text(QAccessible::Name), QStringLiteral("Sort, Name & Kind"));
    EXPECT_TRUE(p->state().hasPopup);
    EXPECT_FALSE(p->state().expanded);

    // So is a button whose click opens a menu, expanded while the menu shows.
    QMenu roots;
    roots.addAction(QStringLiteral("Home"));
    auto* root = new Button(QStringLiteral("Home"), Button::Role::secondary, &window);
    root->setPopupMenu(&roots);
    QAccessibleInterface* r = reader(root);
    EXPECT_TRUE(r->state().hasPopup);
    EXPECT_FALSE(r->state().expanded);
    press(r);
    EXPECT_TRUE(roots.isVisible());
    EXPECT_TRUE(r->state().expanded);
    roots.close();
}

// A switch carries on and off as its checked state, also when the page set it without signals.
TEST(Accessibility, ToggleCarriesItsStateAsAState) {
    Toggle toggle;
    toggle.setAccessibleName(QStringLiteral("Send Linux notifications"));
    {
        const QSignalBlocker quiet(&toggle);
        toggle.setChecked(true);
    }
    QAccessibleInterface* a = reader(&toggle);
    EXPECT_EQ(a->role(), QAccessible::CheckBox);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Send Linux notifications"));
    EXPECT_TRUE(a->state().checkable);
    EXPECT_TRUE(a->state().checked);
    EXPECT_TRUE(a->text(QAccessible::Description).isEmpty());
    press(a, QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_FALSE(a->state().checked);
}

// A segmented control holds its segments as radio buttons (or page tabs) a screen reader can find,
// the chosen one checked (or selected); pressing one chooses it as a click does.
TEST(Accessibility, SegmentedControlExposesItsSegments) {
    for (const QAccessible::Role role : {QAccessible::RadioButton, QAccessible::PageTab}) {
        SegmentedControl range({QStringLiteral("1H"), QStringLiteral("24H"), QStringLiteral("7D")});
        range.setSegmentRole(role);
        range.setAccessibleName(QStringLiteral("Range"));
        range.resize(range.sizeHint());
        range.setCurrent(1);
        QAccessibleInterface* a = reader(&range);
        EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Range"));
        EXPECT_TRUE(a->text(QAccessible::Description).isEmpty());
        ASSERT_EQ(a->childCount(), 3);
        const auto on = [role](QAccessibleInterface* s) { return role == QAccessible::PageTab ? s->state().selected : s->state().checked; };
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* s = a->child(i);
            ASSERT_NE(s, nullptr) << i;
            EXPECT_EQ(s->role(), role) << i;
            EXPECT_EQ(s->text(QAccessible::Name), range.title(i)) << i;
            EXPECT_EQ(on(s), i == 1) << i;
            EXPECT_EQ(s->parent(), a) << i;
            EXPECT_EQ(a->indexOfChild(s), i) << i;
            EXPECT_EQ(s->rect().size(), range.segmentRect(i).size()) << i;
        }
        QSignalSpy chosen(&range, &SegmentedControl::chosen);
        press(a->child(2));
        EXPECT_EQ(range.current(), 2);
        ASSERT_EQ(chosen.count(), 1);
        EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
        EXPECT_TRUE(on(a->child(2)));
        EXPECT_FALSE(on(a->child(1)));
    }
}

// The keyboard coming to a segmented control is heard once, as its chosen segment, not as the
// control and then the segment.
TEST(Accessibility, ASegmentedControlIsHeardOnceAsItsChosenSegment) {
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    auto* range = new SegmentedControl({QStringLiteral("1H"), QStringLiteral("24H"), QStringLiteral("7D")}, &window);
    range->setAccessibleName(QStringLiteral("Range"));
    range->setCurrent(1);
    range->move(0, 40);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::TabFocusReason);
    test::AccessEvents heard;
    QTest::keyClick(before, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_TRUE(range->hasFocus());
    EXPECT_EQ(heard.focused(), std::vector<QString>{QStringLiteral("24H")});
}

// A stepper is a spin button named by what it sets, its value the text it shows, with + and − as
// its actions; they stop at the ends as the buttons do.
TEST(Accessibility, StepperIsASpinButton) {
    Stepper cooldown(60, 180, 60);
    cooldown.setFormatter([](int s) { return QString::number(s / 60) + QStringLiteral(" min cooldown"); });
    cooldown.setAccessibleName(QStringLiteral("CPU usage cooldown"));
    cooldown.setValue(60);
    QAccessibleInterface* a = reader(&cooldown);
    EXPECT_EQ(a->role(), QAccessible::SpinBox);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("CPU usage cooldown")); // not its value
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("1 min cooldown"));
    // Its text is what the screen shows, which a reader reads rather than the bare 60.
    QAccessibleTextInterface* shown = a->textInterface();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(0, shown->characterCount()), QStringLiteral("1 min cooldown"));
    EXPECT_EQ(a->childCount(), 0);
    QAccessibleValueInterface* value = a->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toInt(), 60);
    EXPECT_EQ(value->maximumValue().toInt(), 180);

    QSignalSpy changed(&cooldown, &Stepper::valueChanged);
    press(a, QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(value->currentValue().toInt(), 120);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("2 min cooldown"));
    EXPECT_EQ(shown->text(0, -1), QStringLiteral("2 min cooldown"));
    press(a, QAccessibleActionInterface::increaseAction());
    press(a, QAccessibleActionInterface::increaseAction()); // the top: nothing
    EXPECT_EQ(changed.count(), 2);
    press(a, QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(cooldown.value(), 120);
    value->setCurrentValue(60);
    EXPECT_EQ(cooldown.value(), 60);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("CPU usage cooldown"));
}

// A step is heard once, as the stepper shows it when the page is done with it: the alerts page
// shows the stored cooldown again until the new one is stored, at once or a moment later.
TEST(Accessibility, AStepIsAnnouncedOnce) {
    for (const bool later : {false, true}) {
        Stepper cooldown(60, 180, 60);
        cooldown.setValue(60);
        int stored = 60;
        QObject::connect(&cooldown, &Stepper::valueChanged, &cooldown, [&](int value) {
            cooldown.setValue(stored);
            const auto store = [&cooldown, &stored, value] {
                stored = value;
                cooldown.setValue(stored);
            };
            if (later) QMetaObject::invokeMethod(&cooldown, store, Qt::QueuedConnection);
            else store();
        });
        AccessEvents heard;
        QTest::keyClick(&cooldown, Qt::Key_Up);
        QCoreApplication::processEvents();
        EXPECT_EQ(cooldown.value(), 120) << later;
        ASSERT_EQ(heard.of(QAccessible::ValueChanged).size(), 1u) << later;
        EXPECT_EQ(heard.of(QAccessible::ValueChanged).front().object, &cooldown) << later;
    }
}

// A section opening or closing is a state change, for Qt's own listeners and, since Qt's AT-SPI
// bridge passes on no change of expanded, as the event a reader listens for, sent on the bridge's
// connection for the element it stands for.
TEST(Accessibility, AnOpeningIsSentAsTheBridgeSendsAState) {
    test::PrivateSessionBus bus;
    ASSERT_EQ(bus.problem(), "");
    QProcess monitor;
    monitor.start(QStringLiteral("/usr/bin/dbus-monitor"),
                  {QStringLiteral("--address"), bus.address(), QStringLiteral("interface='org.a11y.atspi.Event.Object'")});
    ASSERT_TRUE(monitor.waitForStarted(5000));
    QByteArray seen;
    const auto read = [&] {
        seen += monitor.readAllStandardOutput();
        return seen;
    };
    ASSERT_TRUE(test::waitFor([&] { return read().contains("NameAcquired"); })) << "the monitor listens";
    QDBusConnection::connectToBus(bus.address(), QStringLiteral("a11y"));

    QWidget row;
    Clickable* click = Clickable::attach(&row);
    AccessEvents heard;
    click->setExpanded(false);
    click->setExpanded(true);
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(reader(&row)));
    EXPECT_TRUE(test::waitFor([&] { return read().count("member=StateChanged") == 2; })) << seen.toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
    test::endProcess(monitor);
    read();

    const auto states = heard.of(QAccessible::StateChanged);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[0].changed.expandable) << "the first says it can open at all";
    EXPECT_TRUE(states[0].state.collapsed);
    EXPECT_TRUE(states[1].changed.expanded && states[1].changed.collapsed);
    EXPECT_TRUE(states[1].state.expanded);
    // As the bridge sends a tick: on the element's path, the state's name, its new value.
    int sent = 0;
    for (const QByteArray& line : seen.split('\n'))
        if (line.contains("member=StateChanged")) {
            ++sent;
            EXPECT_TRUE(line.contains("path=" + path.toUtf8())) << line.toStdString();
        }
    EXPECT_EQ(sent, 2);
    const qsizetype second = seen.lastIndexOf("member=StateChanged");
    EXPECT_TRUE(seen.mid(0, second).contains("string \"expanded\"\n   int32 0"));
    EXPECT_TRUE(seen.mid(second).contains("string \"expanded\"\n   int32 1"));
}
