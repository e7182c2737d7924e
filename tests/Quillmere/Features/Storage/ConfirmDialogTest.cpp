/*
 * Drives the confirmation dialog as a user would, with keys and clicks, and reads back its answer.
 * Requests come mostly from StorageTexts, so the tests cover those texts' button order and flags
 * together with the dialog. The answer is the index of the chosen button, or nothing when the
 * dialog was cancelled or is still open.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "App/Storage/StorageTexts.h"
#include "Features/Storage/ConfirmDialog.h"

using namespace quillmere;

namespace {

// Passed to removal() as the Trash folder; a path below it counts as already in the Trash, which
// changes what Return does further down.
const std::string kTrash = "/home/u/.local/share/Trash/files";

// One file outside the Trash, which gives Move to Trash at index 0, Delete Immediately at 1 and
// the cancelling button at 2.
ConfirmRequest removal() {
    return StorageTexts::removal({{.path = "/home/u/a.zip", .name = "a.zip", .bytes = 1'000'000}}, kTrash).request;
}

// Sends a key where the user's key would go: the focused widget, else the dialog.
void press(ConfirmDialog& dialog, Qt::Key key) {
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, key);
}

} // namespace

TEST(ConfirmDialog, ShowsTheRequestAsPlainTextWithItsButtonsInOrder) {
    ConfirmRequest request = removal();
    // Markup in a file name must appear literally. Under Qt's automatic text format a label could
    // take these tags as rich text.
    request.message = "Remove \u201C<b>bold</b>\u201D?";
    ConfirmDialog dialog(request);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);

    // The labels are found by object name, so renaming them in the dialog breaks this lookup.
    auto* message = dialog.findChild<QLabel*>(QStringLiteral("message"));
    auto* informative = dialog.findChild<QLabel*>(QStringLiteral("informative"));
    ASSERT_TRUE(message && informative);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text().toStdString(), request.message);
    EXPECT_EQ(informative->text().toStdString(), request.informative);
    bool hasIcon = false;
    for (auto* label : dialog.findChildren<QLabel*>()) hasIcon = hasIcon || !label->pixmap().isNull();
    EXPECT_TRUE(hasIcon);

    // The first button's text colour is the reference for the others, which works because that
    // button is not destructive in this request.
    const QColor normal = dialog.button(0)->palette().color(QPalette::ButtonText);
    for (size_t i = 0; i < request.buttons.size(); ++i) {
        EXPECT_EQ(dialog.button(i)->text().toStdString(), request.buttons[i].title);
        const bool red = dialog.button(i)->palette().color(QPalette::ButtonText) != normal;
        EXPECT_EQ(red, request.buttons[i].destructive) << request.buttons[i].title;
    }
    EXPECT_TRUE(dialog.button(0)->isDefault()); // Move to Trash
}

// Return goes to a harmless default button even if a destructive one has the focus: with button 1
// focused the answer is still 0. Where there is no such button to run, Return closes the dialog
// without an answer, the same as Escape.
TEST(ConfirmDialog, EscapeCancelsAndReturnNeverDestroys) {
    struct Case {
        std::string name;
        ConfirmRequest request;
        std::optional<size_t> focus; // the button focused before Return
        std::optional<size_t> onReturn;
    };
    const CleanupCommand tool{.title = "Clean Up", .detail = "d"};
    for (const auto& c : std::vector<Case>{
             {"remove", removal(), std::nullopt, 0},
             {"remove, Delete focused", removal(), 1, 0},
             {"all in the Trash", StorageTexts::removal({{.path = kTrash + "/x", .name = "x"}}, kTrash).request,
              std::nullopt, std::nullopt},
             {"empty trash, its button focused", StorageTexts::emptyTrash(5), 0, std::nullopt},
             {"tool missing", StorageTexts::command(tool, false), std::nullopt, std::nullopt},
             {"tool installed", StorageTexts::command(tool, true), std::nullopt, 0},
         }) {
        // Escape and Return each get a dialog of their own, since either key closes it. open()
        // returns at once, so the test can go on to send keys, where exec() would wait for an
        // answer.
        ConfirmDialog escaped(c.request);
        escaped.open();
        press(escaped, Qt::Key_Escape);
        EXPECT_FALSE(escaped.isVisible()) << c.name;
        EXPECT_EQ(escaped.answer(), std::nullopt) << c.name;

        ConfirmDialog returned(c.request);
        returned.open();
        // Focus is set after opening, so it replaces whatever focus the dialog chose on being
        // shown.
        if (c.focus) returned.button(*c.focus)->setFocus();
        press(returned, Qt::Key_Return);
        EXPECT_FALSE(returned.isVisible()) << c.name;
        EXPECT_EQ(returned.answer(), c.onReturn) << c.name;
    }
}

// Unlike Return, a deliberate click may pick the destructive button. The button at index 2
// cancels, so it yields no answer instead of 2.
TEST(ConfirmDialog, ClicksAnswerWithTheButtonsIndex) {
    ConfirmDialog remove(removal());
    remove.open();
    QTest::mouseClick(remove.button(1), Qt::LeftButton);
    EXPECT_EQ(remove.answer(), 1u); // Delete Immediately

    ConfirmDialog cancelled(removal());
    cancelled.open();
    QTest::mouseClick(cancelled.button(2), Qt::LeftButton);
    EXPECT_EQ(cancelled.answer(), std::nullopt);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);

    // With the tool missing, button 0 is disabled and the click must neither close the dialog nor
    // set an answer.
    ConfirmDialog missing(StorageTexts::command({.title = "Clean Up"}, false));
    missing.open();
    QTest::mouseClick(missing.button(0), Qt::LeftButton); // Run is disabled
    EXPECT_TRUE(missing.isVisible());
    EXPECT_EQ(missing.answer(), std::nullopt);
    missing.reject();
}
