#include <gtest/gtest.h>

#include <set>

#include <QApplication>
#include <QLayout>
#include <QTest>
#include <QTextLayout>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Logo.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Toggle.h"
#include "Features/Root/RootView.h"
#include "Features/Welcome/WelcomePresenter.h"
#include "Features/Welcome/WelcomeSheet.h"
#include "support/ModelOptions.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
    int windowShown = 0;

    ~Fixture() { model->settleWorker(10); }

    std::unique_ptr<WelcomeSheet> sheet() {
        auto made = std::make_unique<WelcomeSheet>(*model, [this] { ++windowShown; });
        made->show();
        QApplication::processEvents();
        return made;
    }
    // The value the settings file holds now.
    bool storedNotifications() const {
        return AppSettings(QString::fromStdString(dir / "Quillmere.conf")).notificationsEnabled();
    }
};

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

} // namespace

TEST(WelcomeSheet, TheSwitchShowsTheStoredSettingAndOnlyGetStartedStoresIt) {
    Fixture f;
    auto sheet = std::make_unique<WelcomeSheet>(*f.model, [] {});
    f.model->settings().setNotificationsEnabled(false); // switched off before the sheet appears
    sheet->show();
    EXPECT_FALSE(sheet->notifications()->isChecked());
    EXPECT_EQ(sheet->width(), 520);

    click(sheet->notifications());
    EXPECT_TRUE(sheet->notifications()->isChecked());
    EXPECT_FALSE(f.storedNotifications()) << "not stored by the switch";
    click(sheet->getStarted());
    EXPECT_TRUE(f.storedNotifications());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(sheet->isVisible());

    auto off = f.sheet();
    click(off->notifications());
    click(off->getStarted());
    EXPECT_FALSE(f.storedNotifications());
}

// Return presses the focused button, "Get Started" where the focus is on no button.
TEST(WelcomeSheet, ReturnPressesTheFocusedButtonOrGetStarted) {
    for (const char* focus : {"Get Started", "Privacy details", "the switch"}) {
        Fixture f;
        auto sheet = f.sheet();
        const bool privacy = std::string(focus) == "Privacy details";
        QWidget* target = privacy                              ? static_cast<QWidget*>(sheet->privacyDetails())
                          : std::string(focus) == "the switch" ? static_cast<QWidget*>(sheet->notifications())
                                                               : static_cast<QWidget*>(sheet->getStarted());
        click(sheet->notifications()); // on → off
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_FALSE(sheet->isVisible()) << focus;
        EXPECT_EQ(sheet->result(), privacy ? QDialog::Rejected : QDialog::Accepted) << focus;
        // Only "Get Started" stores the switch; "Privacy details" shows the settings in the window.
        EXPECT_EQ(f.storedNotifications(), privacy) << focus;
        EXPECT_EQ(f.windowShown, privacy ? 1 : 0) << focus;
        EXPECT_EQ(f.model->navigation().selectedPage() == Page::settings, privacy) << focus;
    }
}

// "Privacy details" leaves the setting, closes the sheet and shows the settings page in the window.
TEST(WelcomeSheet, PrivacyDetailsOpensTheSettingsAndLeavesTheSetting) {
    Fixture f;
    RootView root(*f.model);
    root.resize(1240, 800);
    root.show();
    root.activateWindow(); // the sheet waits for the window to come up
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    QWidget* window = &root;
    root.setWelcomeSheet([&f, window](AppModel& model, QWidget* parent) {
        return new WelcomeSheet(model, [&f, window] { ++f.windowShown; window->raise(); }, parent);
    });
    f.model->navigation().setShowWelcome(true);
    auto* sheet = qobject_cast<WelcomeSheet*>(root.welcomeSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(f.model->settings().hasOnboarded()) << "set once the sheet shows";
    EXPECT_EQ(sheet->width(), 520) << "whatever the window's size";

    click(sheet->notifications()); // on → off, never stored
    click(sheet->privacyDetails());
    QApplication::processEvents();
    EXPECT_TRUE(f.storedNotifications());
    EXPECT_FALSE(f.model->navigation().showWelcome());
    EXPECT_EQ(root.welcomeSheet(), nullptr);
    EXPECT_EQ(f.model->navigation().selectedPage(), Page::settings);
    EXPECT_EQ(root.shownPage(), Page::settings);
    EXPECT_EQ(f.windowShown, 1);
}

// The sheet opens on the logo and its title in the large-title size, and no wrapped text leaves a
// single word alone on its last line.
TEST(WelcomeSheet, LogoLargeTitleAndNoWordAloneOnALine) {
    Fixture f;
    auto sheet = f.sheet();
    EXPECT_NE(sheet->findChild<LogoMark*>(), nullptr);
    bool titled = false;
    for (auto* label : sheet->findChildren<Label*>()) {
        if (label->text() == QStringLiteral("Welcome to Quillmere")) {
            titled = true;
            EXPECT_GE(label->font().pixelSize(), 26);
        }
        if (!label->wordWrap() || !label->isVisible()) continue;
        QTextLayout layout(label->text(), label->font());
        layout.beginLayout();
        QString last;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            last = label->text().mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        EXPECT_TRUE(last.contains(QLatin1Char(' '))) << label->text().toStdString() << " ends with \"" << last.toStdString() << "\"";
    }
    EXPECT_TRUE(titled);
}

// The privacy points line up in two columns, whatever the length of their texts: every symbol at
// the sheet's left margin, every title and text in one column beside the symbols.
TEST(WelcomeSheet, PointsLineUpInTwoColumns) {
    Fixture f;
    auto sheet = f.sheet();
    std::set<int> symbols, texts;
    for (const auto& point : WelcomePresenter::points()) {
        Label* title = nullptr;
        for (auto* label : sheet->findChildren<Label*>())
            if (label->text() == QString::fromStdString(point.title)) title = label;
        ASSERT_NE(title, nullptr) << point.title;
        QWidget* row = title->parentWidget();
        for (auto* label : row->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QRect at(label->mapTo(sheet.get(), QPoint()), label->size());
            (qobject_cast<Label*>(label) ? texts : symbols).insert(at.left());
        }
    }
    const int margin = sheet->layout()->contentsMargins().left();
    ASSERT_EQ(symbols.size(), 1u) << "symbols at " << ::testing::PrintToString(symbols);
    EXPECT_EQ(*symbols.begin(), margin);
    ASSERT_EQ(texts.size(), 1u) << "texts at " << ::testing::PrintToString(texts);
    EXPECT_GT(*texts.begin(), margin);
}
