#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "App/BugReporter.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/Logo.h"
#include "App/Storage/StorageTexts.h"
#include "support/HeldKey.h"
#include "support/ModalScript.h"

using namespace quillmere;

namespace {

const std::string kTrash = "/home/u/.local/share/Trash/files";
const Trash::Trashes kTrashes("/home/u/.local/share/Trash", {}, 1000);

ConfirmRequest removal() {
    return StorageTexts::removal({{.path = "/home/u/a.zip", .name = "a.zip", .bytes = 1'000'000}}, kTrashes).request;
}

ConfirmRequest quitRequest() {
    return {.style = ConfirmStyle::warning, .message = "Quit \u201Cx\u201D (PID 4)?", .informative = "i",
            .buttons = {{.title = "Quit", .destructive = true}, {.title = "Cancel", .cancel = true}}};
}

// Sends a key where the user's key would go: the focused widget, else the dialog.
void press(ConfirmDialog& dialog, Qt::Key key) {
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(target, key);
}

std::vector<std::string> titlesLeftToRight(const ConfirmDialog& dialog) {
    std::vector<std::string> out;
    for (Button* b : dialog.buttonsLeftToRight()) out.push_back(b->text().toStdString());
    return out;
}

} // namespace

TEST(ConfirmDialog, ShowsTheRequestAsPlainTextWithItsMarkAndRedDestructiveButtons) {
    ConfirmRequest request = removal();
    request.message = "Remove \u201C<b>bold</b>\u201D?";
    ConfirmDialog dialog(request);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);

    auto* message = dialog.findChild<QLabel*>(QStringLiteral("message"));
    auto* informative = dialog.findChild<QLabel*>(QStringLiteral("informative"));
    ASSERT_TRUE(message && informative);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text().toStdString(), request.message);
    EXPECT_EQ(informative->text().toStdString(), request.informative);

    for (size_t i = 0; i < request.buttons.size(); ++i) {
        Button* b = dialog.button(i);
        EXPECT_EQ(b->text().toStdString(), request.buttons[i].title);
        EXPECT_EQ(b->objectName(), QStringLiteral("button%1").arg(i)); // what tests' answerers look for
        EXPECT_EQ(b->role() == Button::Role::destructive, request.buttons[i].destructive) << request.buttons[i].title;
    }
    // Delete Immediately is red text; the default Move to Trash is filled with white text.
    EXPECT_GT(dialog.button(1)->textColor().redF(), 0.7);
    EXPECT_LT(dialog.button(1)->textColor().greenF(), 0.45);
    EXPECT_EQ(dialog.button(0)->textColor(), QColor(Qt::white));
}

// The request's first button stands rightmost and is the default; a cancel button stands leftmost and
// answers Escape; the others keep their order between; all are one width.
TEST(ConfirmDialog, ButtonOrderDefaultAndEscapeForTwoAndThreeButtons) {
    struct Case {
        std::string name;
        ConfirmRequest request;
        std::vector<std::string> leftToRight;
        std::optional<size_t> onReturn;
    };
    const CleanupCommand tool{.title = "Clean Up", .detail = "d"};
    const AlertText offer = BugReporter::crashOfferAlert();
    for (const auto& c : std::vector<Case>{
             {"process", quitRequest(), {"Cancel", "Quit"}, 0},
             {"remove", removal(), {"Cancel", "Delete Immediately", "Move to Trash"}, 0},
             {"all in the Trash", StorageTexts::removal({{.path = kTrash + "/x", .name = "x"}}, kTrashes).request,
              {"Cancel", "Delete Permanently"}, 0},
             {"empty trash", StorageTexts::emptyTrash(5), {"Cancel", "Empty Trash"}, 0},
             {"crash offer", offer.request(), {"Don't Send", "Show Crash Log", "Email Report\u2026"}, 0},
             {"tool missing", StorageTexts::command(tool, false), {"Cancel", "Run"}, std::nullopt},
         }) {
        ConfirmDialog escaped(c.request);
        escaped.open();
        EXPECT_EQ(titlesLeftToRight(escaped), c.leftToRight) << c.name;
        EXPECT_EQ(escaped.button(0)->isDefault(), c.request.buttons[0].enabled) << c.name;
        int width = -1;
        for (Button* b : escaped.buttonsLeftToRight()) {
            if (width < 0) width = b->sizeHint().width();
            EXPECT_EQ(b->sizeHint().width(), width) << c.name << " " << b->text().toStdString();
            EXPECT_GE(width, 88) << c.name;
        }
        press(escaped, Qt::Key_Escape);
        EXPECT_FALSE(escaped.isVisible()) << c.name;
        EXPECT_EQ(escaped.answer(), std::nullopt) << c.name;

        ConfirmDialog returned(c.request);
        returned.open();
        press(returned, Qt::Key_Return);
        EXPECT_EQ(returned.answer(), c.onReturn) << c.name;
        // A disabled first button leaves nothing for Return to press: the question stays.
        EXPECT_EQ(returned.isVisible(), !c.onReturn.has_value()) << c.name;
        returned.reject();
    }
}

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

    ConfirmDialog missing(StorageTexts::command({.title = "Clean Up"}, false));
    missing.open();
    QTest::mouseClick(missing.button(0), Qt::LeftButton); // Run is disabled
    EXPECT_TRUE(missing.isVisible());
    EXPECT_EQ(missing.answer(), std::nullopt);
    missing.reject();
}

// Return and keypad Enter press the button that has the focus, as Space does: Tab from "Empty
// Trash" to "Cancel" and Return cancels, Tab to "Delete Immediately" and Return deletes. Only where
// no button has the focus does Return press the default.
TEST(ConfirmDialog, ReturnPressesTheButtonThatHasTheFocus) {
    struct Case {
        ConfirmRequest request;
        int tabs; // after the question opens; -1: the focus taken off its buttons
        std::string focused;
        std::optional<size_t> answer;
    };
    for (const auto& c : std::vector<Case>{
             {StorageTexts::emptyTrash(5), 0, "Empty Trash", 0},
             {StorageTexts::emptyTrash(5), 1, "Cancel", std::nullopt},
             {removal(), 1, "Delete Immediately", 1},
             {removal(), 2, "Cancel", std::nullopt},
             {removal(), -1, "", 0},
         })
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
            const std::string name = c.request.message + " " + c.focused + (key == Qt::Key_Enter ? " Enter" : " Return");
            ConfirmDialog dialog(c.request);
            dialog.open();
            for (int i = 0; i < c.tabs; ++i) press(dialog, Qt::Key_Tab);
            if (c.tabs < 0) dialog.focusWidget()->clearFocus();
            auto* focused = qobject_cast<Button*>(dialog.focusWidget());
            ASSERT_EQ(focused ? focused->text().toStdString() : "", c.focused) << name;
            QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, key, modifiers);
            EXPECT_EQ(dialog.answer(), c.answer) << name;
            EXPECT_FALSE(dialog.isVisible()) << name;
            EXPECT_TRUE(dialog.button(0)->isDefault()) << name << ": the default stays";
        }
}

// About says which version this is, whose it is and under what licence, and where the maker is:
// the site and the support address as links.
TEST(ConfirmDialog, AboutShowsVersionCopyrightLicenceAndLinks) {
    std::unique_ptr<ConfirmDialog> about(ConfirmDialog::about({.version = QStringLiteral("Version 0.1.0 (7)"),
                                                               .copyright = QStringLiteral("\u00A9 2026 The Quillmere developers"),
                                                               .licence = QStringLiteral("Released under the MIT License."),
                                                               .website = QStringLiteral("https://quillmere.app/"),
                                                               .supportAddress = QStringLiteral("support@quillmere.app")}));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Quillmere"));
    EXPECT_NE(about->findChild<LogoLockup*>(), nullptr);
    for (const auto& [name, text] : {std::pair{"version", "Version 0.1.0 (7)"}, std::pair{"copyright", "\u00A9 2026 The Quillmere developers"},
                                     std::pair{"licence", "Released under the MIT License."}}) {
        auto* line = about->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(line, nullptr) << name;
        EXPECT_EQ(line->text(), QString::fromUtf8(text)) << name;
    }
    for (const auto& [name, text] : {std::pair{"website", "quillmere.app"}, std::pair{"support", "support@quillmere.app"}}) {
        auto* link = about->findChild<Button*>(QLatin1String(name));
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->role(), Button::Role::link) << name;
        EXPECT_EQ(link->text(), QString::fromUtf8(text)) << name;
    }
    ASSERT_EQ(about->buttonCount(), 1u);
    EXPECT_EQ(about->button(0)->text(), QStringLiteral("OK"));
    EXPECT_TRUE(about->button(0)->isDefault());
}

// A key held down on the control that opens a question goes on repeating into it: those repeats
// and the key's release never answer it, even for Empty Trash, whether the key opened it or was
// held while a click did, and whether the repeats come marked or as an accessibility bridge hands
// them on (presses alone, unmarked and unstamped); a key pressed while it shows does. Escape held
// cancels nothing either.
TEST(ConfirmDialog, AKeyHeldFromBeforeItShowedNeverAnswersIt) {
    QWidget window;
    Button button(QStringLiteral("Empty Trash\u2026"), Button::Role::destructive, &window);
    QWidget row(&window);
    row.move(0, 60);
    Clickable* click = Clickable::attach(&row); // acts as the key goes down, Space included
    std::vector<std::optional<size_t>> answers;
    const auto ask = [&] {
        DialogConfirmer confirmer;
        answers.push_back(confirmer.confirm(StorageTexts::emptyTrash(3)));
    };
    QObject::connect(&button, &Button::clicked, ask);
    QObject::connect(click, &Clickable::clicked, ask);
    window.show();

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* opener; // the key opens the question there; none: a click opens it while the key is held
        std::optional<size_t> answer; // what a fresh press of the key answers
        test::Repeats form = test::Repeats::paired;
    };
    std::vector<Case> cases;
    for (const test::Repeats form : {test::Repeats::paired, test::Repeats::bridged})
        for (Case c : {Case{Qt::Key_Return, Qt::NoModifier, &button, 0}, Case{Qt::Key_Enter, Qt::KeypadModifier, &button, 0},
                       Case{Qt::Key_Space, Qt::NoModifier, &row, 0}, Case{Qt::Key_Return, Qt::NoModifier, nullptr, 0},
                       Case{Qt::Key_Enter, Qt::KeypadModifier, nullptr, 0}, Case{Qt::Key_Escape, Qt::NoModifier, nullptr, std::nullopt}}) {
            c.form = form;
            cases.push_back(c);
        }
    for (const Case& c : cases) {
        answers.clear();
        const QString text = c.key == Qt::Key_Space ? QStringLiteral(" ") : QString();
        const auto send = [&](QWidget* to, QEvent::Type type, bool repeat) {
            QKeyEvent event(type, c.key, c.modifiers, text, repeat);
            QApplication::sendEvent(to, &event);
        };
        bool askingAfterHeld = false;
        test::ModalScript script({[&](QWidget* dialog) {
            QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            for (int i = 0; i < 30; ++i) test::repeatKey(focus, c.key, c.form, c.modifiers); // two seconds of a held key
            send(focus, QEvent::KeyRelease, false);
            askingAfterHeld = dialog->isVisible() && answers.empty();
            QTest::keyClick(focus, c.key, c.modifiers);
        }});
        // Returns once the question is answered.
        if (c.opener) {
            send(c.opener, QEvent::KeyPress, false);
        } else {
            send(&window, QEvent::KeyPress, false);
            QTest::mouseClick(&button, Qt::LeftButton);
        }
        const std::string name = std::to_string(c.key) + (c.opener ? " opening" : " held over a click") +
                                 (c.form == test::Repeats::bridged ? ", bridged" : "");
        EXPECT_TRUE(askingAfterHeld) << name;
        EXPECT_EQ(answers, std::vector<std::optional<size_t>>{c.answer}) << name << ": a fresh press answers";
        EXPECT_EQ(script.played(), 1u) << name;
    }
}

// One question at a time, whoever asks: one asked while another is open (a click queued behind
// it, an assistive tool pressing a control it blocks) is cancelled without showing, and the open
// one still answers; once it is answered, the next is asked again.
TEST(ConfirmDialog, AQuestionAskedWhileAnotherIsOpenIsCancelled) {
    DialogConfirmer confirmer;
    std::optional<size_t> second = 7;
    size_t shownMeanwhile = 0;
    const auto escape = [](QWidget* dialog) { press(*static_cast<ConfirmDialog*>(dialog), Qt::Key_Escape); };
    test::ModalScript* playing = nullptr;
    test::ModalScript script({
        [&](QWidget* dialog) {
            second = DialogConfirmer().confirm(quitRequest()); // another confirmer: the rule is the application's
            shownMeanwhile = playing->played() - 1;
            press(*static_cast<ConfirmDialog*>(dialog), Qt::Key_Return);
        },
        escape, escape,
    });
    playing = &script;
    EXPECT_EQ(confirmer.confirm(StorageTexts::emptyTrash(3)), size_t{0});
    EXPECT_EQ(second, std::nullopt);
    EXPECT_EQ(shownMeanwhile, 0u);
    EXPECT_EQ(confirmer.confirm(quitRequest()), std::nullopt); // asked, and cancelled by Escape
    EXPECT_EQ(script.played(), 2u);
}
