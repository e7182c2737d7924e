#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "DesignSystem/FocusHandOff.h"
#include "support/AccessEvents.h"

using namespace quillmere;

// A dialog closed by the Return that also closes its path field's completion list: the window
// under it is active again and its button has the focus back, so the keys reach it.
TEST(FocusHandOff, TheWindowUnderADialogIsActiveWhenItCloses) {
    QWidget window;
    auto* choose = new QPushButton(QStringLiteral("Choose Folder…"), &window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    choose->setFocus(Qt::TabFocusReason);

    QDialog dialog(&window);
    auto* path = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(path);
    auto* completer = new QCompleter(new QStringListModel({QStringLiteral("/home/u/Downloads")}, &dialog), &dialog);
    path->setCompleter(completer);
    QObject::connect(path, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    QTimer::singleShot(0, &dialog, [&] {
        path->setFocus();
        QTest::keyClicks(path, QStringLiteral("/home/u/Down"));
        EXPECT_TRUE(completer->popup()->isVisible());
        QTest::keyClick(completer->popup(), Qt::Key_Return);
    });

    EXPECT_EQ(FocusHandOff::exec(dialog), QDialog::Accepted);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
    EXPECT_EQ(QApplication::focusWidget(), choose);
}

// A control that goes away while it holds the focus hands it to the first of its heirs that can
// take it (shown, enabled, taking focus), else to its parent: never on to the next stop of the window,
// which can be another page's.
TEST(FocusHandOff, AControlThatGoesHandsTheFocusToItsFirstAbleHeir) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* hidden = new QPushButton(QStringLiteral("Hidden"), &window);
    auto* disabled = new QPushButton(QStringLiteral("Disabled"), &window);
    auto* table = new QPushButton(QStringLiteral("Table"), &window);
    auto* actions = new QWidget(&window);
    auto* quit = new QPushButton(QStringLiteral("Quit…"), actions);
    (new QVBoxLayout(actions))->addWidget(quit);
    auto* search = new QLineEdit(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{hidden, disabled, table, actions, search}) column->addWidget(w);
    FocusHandOff::keepOnHide(actions, {hidden, disabled, table});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    hidden->hide();
    disabled->setEnabled(false);

    quit->setFocus(Qt::TabFocusReason);
    actions->hide();
    EXPECT_EQ(QApplication::focusWidget(), table);

    // With no heir able to, the parent keeps it.
    actions->show();
    quit->setFocus(Qt::TabFocusReason);
    table->hide();
    actions->hide();
    EXPECT_EQ(QApplication::focusWidget(), &window);
}

// A folder chosen in a dialog replaces, while the dialog still has the keyboard, the screen whose
// button opened it: the window gets the focus back on what took that button's place, and nothing
// else takes it on the way (Qt gave it to the window's first control, the sidebar's search, which
// a reader heard before the line the choice was for).
TEST(FocusHandOff, AControlReplacedUnderADialogHandsOnTheFocusItGetsBack) {
    // Told where the focus goes before the screen hides, or kept by what stays when it hides.
    for (const bool passed : {true, false}) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        // In the order of the window's focus chain: the line that replaces the screen was made
        // first, the sidebar's search is what comes after the screen's button.
        auto* scanning = new QLineEdit(QStringLiteral("Reading Downloads\u2026"), &window);
        scanning->setAccessibleName(QStringLiteral("Reading Downloads\u2026"));
        scanning->hide();
        auto* idle = new QWidget(&window);
        auto* choose = new QPushButton(QStringLiteral("Choose Folder\u2026"), idle);
        (new QVBoxLayout(idle))->addWidget(choose);
        auto* search = new QLineEdit(&window);
        search->setAccessibleName(QStringLiteral("Search pages"));
        for (QWidget* w : std::initializer_list<QWidget*>{search, idle, scanning}) column->addWidget(w);
        if (!passed) FocusHandOff::keepOnHide(idle, {scanning});
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        choose->setFocus(Qt::TabFocusReason);

        QWidget dialog;
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        test::AccessEvents heard;
        scanning->show();
        if (passed) FocusHandOff::pass(idle, scanning);
        idle->hide();
        dialog.close();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(QApplication::focusWidget(), scanning) << passed;
        EXPECT_EQ(heard.focused(), std::vector<QString>{QStringLiteral("Reading Downloads\u2026")}) << passed;
    }
}
