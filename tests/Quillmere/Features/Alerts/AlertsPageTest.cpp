#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Stepper.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/TextField.h"
#include "DesignSystem/Toggle.h"
#include "Features/Alerts/AlertsPage.h"
#include "support/EventLoop.h"
#include "support/ModelOptions.h"
#include "support/PrivateSessionBus.h"
#include "support/SettingsGuard.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An alerts page over a real model on files in a temporary folder; the hand-over of changed rules
// to the engines is counted.
struct Fixture {
    test::TempDir dir;
    test::SettingsGuard units;
    std::unique_ptr<AppModel> model;
    int applied = 0;
    std::unique_ptr<AlertsPage> page;

    std::string settingsPath() const { return dir / "Quillmere.conf"; }

    // Rules stored before the model reads the file, as an earlier run left them.
    void storeRules(const std::function<void(std::vector<AlertRule>&)>& edit, std::optional<bool> notifications = {}) {
        AppSettings settings(QString::fromStdString(settingsPath()));
        std::vector<AlertRule> rules = settings.alertRules();
        edit(rules);
        settings.setAlertRules(rules);
        if (notifications) settings.setNotificationsEnabled(*notifications);
    }

    AlertsPage& open(AppModel::Options options) {
        model = std::make_unique<AppModel>(std::move(options));
        page = std::make_unique<AlertsPage>(*model, [this] { ++applied; });
        page->resize(1000, 1400);
        page->show();
        QApplication::processEvents();
        return *page;
    }
    AlertsPage& open() { return open(test::modelOptionsIn(dir)); }

    ~Fixture() {
        page.reset();
        if (model) model->settleWorker(10);
    }

    RuleEditor* editor(AlertKind kind) const {
        for (RuleEditor* e : page->ruleEditors())
            if (e->row().kind == kind) return e;
        return nullptr;
    }
    const AlertRule& stored(AlertKind kind) const {
        const auto& rules = model->settings().alertRules();
        return *std::find_if(rules.begin(), rules.end(), [kind](const AlertRule& r) { return r.kind == kind; });
    }
    // What the file holds now, as a fresh reader of it sees it.
    AlertRule onDisk(AlertKind kind) const {
        AppSettings reader(QString::fromStdString(settingsPath()));
        const auto& rules = reader.alertRules();
        return *std::find_if(rules.begin(), rules.end(), [kind](const AlertRule& r) { return r.kind == kind; });
    }
};

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

void commit(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

Alert alert(int i) {
    return {.id = UUID::random(), .date = 1'800'000'000.0 + i, .kind = AlertKind::lowStorage,
            .severity = AlertSeverity::warning, .title = "Alert " + std::to_string(i), .body = "Body"};
}

} // namespace

TEST(AlertsPage, OpeningShowsTheStoredRulesAndWritesNothing) {
    Fixture f;
    f.storeRules([](auto& rules) {
        std::reverse(rules.begin(), rules.end());
        for (auto& r : rules)
            if (r.kind == AlertKind::sustainedCPU) r.cooldown = 30; // below the stepper's range
    });
    const std::string before = fileText(f.settingsPath());
    const auto written = std::filesystem::last_write_time(f.settingsPath());
    AlertsPage& page = f.open();

    ASSERT_EQ(page.ruleEditors().size(), 13u);
    EXPECT_EQ(page.ruleEditors().front()->row().kind, AlertKind::lowStorage); // the stored order
    RuleEditor* cpu = f.editor(AlertKind::sustainedCPU);
    EXPECT_EQ(cpu->cooldownStepper()->text(), QStringLiteral("0 min cooldown")); // as stored, not clamped
    EXPECT_EQ(cpu->thresholdField()->text(), QStringLiteral("80"));
    EXPECT_EQ(cpu->unitLabel()->text(), QStringLiteral("% of a core"));
    EXPECT_EQ(cpu->thresholdField()->width(), 60);
    EXPECT_EQ(cpu->cooldownStepper()->width(), 190);
    EXPECT_TRUE(page.notificationsToggle()->isChecked());

    // Hidden and shown again, the page redraws and still writes nothing.
    page.hide();
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(f.applied, 0);
    EXPECT_EQ(f.stored(AlertKind::sustainedCPU).cooldown, 30);
    EXPECT_EQ(fileText(f.settingsPath()), before);
    EXPECT_EQ(std::filesystem::last_write_time(f.settingsPath()), written);

    // The user's own step does write: 300 s on from the stored 30.
    click(cpu->cooldownStepper()->incrementButton());
    EXPECT_EQ(f.stored(AlertKind::sustainedCPU).cooldown, 330);
    EXPECT_EQ(f.onDisk(AlertKind::sustainedCPU).cooldown, 330);
    EXPECT_EQ(f.applied, 1);
}

TEST(AlertsPage, TheCooldownStepperMovesByFiveMinutesWithinItsRange) {
    Fixture f;
    f.storeRules([](auto& rules) {
        rules[0].cooldown = 90;     // sustainedCPU
        rules[1].cooldown = 3600;   // excessiveMemory
        rules[2].cooldown = 86'400; // memoryGrowth
    });
    f.open();
    Stepper* cpu = f.editor(AlertKind::sustainedCPU)->cooldownStepper();
    EXPECT_EQ(cpu->text(), QStringLiteral("1 min cooldown"));
    EXPECT_EQ(f.editor(AlertKind::excessiveMemory)->cooldownStepper()->text(), QStringLiteral("60 min cooldown"));

    click(cpu->incrementButton());
    EXPECT_EQ(f.stored(AlertKind::sustainedCPU).cooldown, 390);
    EXPECT_EQ(cpu->text(), QStringLiteral("6 min cooldown"));
    EXPECT_EQ(f.applied, 1);

    // Back to 90 from elsewhere while the page is open: shown, and handed over too.
    auto rules = f.model->settings().alertRules();
    rules[0].cooldown = 90;
    f.model->settings().setAlertRules(rules);
    EXPECT_EQ(f.applied, 2);
    EXPECT_EQ(cpu->text(), QStringLiteral("1 min cooldown"));
    click(cpu->decrementButton());
    EXPECT_EQ(f.stored(AlertKind::sustainedCPU).cooldown, 60);
    EXPECT_EQ(f.applied, 3);
    EXPECT_FALSE(cpu->decrementButton()->isEnabled());

    // At the top a click changes nothing.
    Stepper* growth = f.editor(AlertKind::memoryGrowth)->cooldownStepper();
    EXPECT_EQ(growth->text(), QStringLiteral("1440 min cooldown"));
    click(growth->incrementButton());
    EXPECT_EQ(f.stored(AlertKind::memoryGrowth).cooldown, 86'400);
    EXPECT_EQ(f.applied, 3);
}

TEST(AlertsPage, ACommittedThresholdIsStoredOnceAndTextThatIsNoNumberIsNot) {
    Fixture f;
    f.open();
    TextField* field = f.editor(AlertKind::diskWrite)->thresholdField();
    const AlertRule before = f.stored(AlertKind::diskWrite);

    commit(field, QStringLiteral("12.5"));
    EXPECT_EQ(f.stored(AlertKind::diskWrite).threshold, 12.5);
    EXPECT_EQ(f.onDisk(AlertKind::diskWrite).threshold, 12.5);
    EXPECT_EQ(f.stored(AlertKind::diskWrite).window, before.window); // the rest of the rule kept
    EXPECT_EQ(f.stored(AlertKind::diskWrite).notify, before.notify);
    EXPECT_EQ(f.applied, 1);
    EXPECT_EQ(field->text(), QStringLiteral("12.5"));

    // Letters and the numbers a locale parses but JSON cannot hold change nothing; the field
    // shows the stored number again.
    for (const QString& text : {QStringLiteral("abc"), QStringLiteral("nan"), QStringLiteral("inf")}) {
        commit(field, text);
        EXPECT_EQ(f.stored(AlertKind::diskWrite).threshold, 12.5) << text.toStdString();
        EXPECT_EQ(field->text(), QStringLiteral("12.5")) << text.toStdString();
    }
    EXPECT_EQ(f.applied, 1);
    EXPECT_EQ(f.onDisk(AlertKind::diskWrite).threshold, 12.5); // the list still reads back

    // No range: a negative rate, a percentage beyond 100 and a level between the pressure scale's
    // are the user's to choose, and stay as typed.
    commit(field, QStringLiteral("-2"));
    EXPECT_EQ(f.stored(AlertKind::diskWrite).threshold, -2);
    EXPECT_EQ(field->text(), QStringLiteral("-2"));
    commit(field, QStringLiteral("0"));
    EXPECT_EQ(f.stored(AlertKind::diskWrite).threshold, 0);
    EXPECT_EQ(f.applied, 3);
    TextField* memory = f.editor(AlertKind::excessiveMemory)->thresholdField();
    commit(memory, QStringLiteral("150"));
    EXPECT_EQ(f.stored(AlertKind::excessiveMemory).threshold, 150);
    EXPECT_EQ(memory->text(), QStringLiteral("150"));
    TextField* pressure = f.editor(AlertKind::memoryPressure)->thresholdField();
    commit(pressure, QStringLiteral("3"));
    EXPECT_EQ(f.stored(AlertKind::memoryPressure).threshold, 3);
    EXPECT_EQ(f.applied, 5);

    // A number too large for a double is no number to store: the field shows the stored one again.
    commit(pressure, QStringLiteral("1e400"));
    EXPECT_EQ(f.stored(AlertKind::memoryPressure).threshold, 3);
    EXPECT_EQ(pressure->text(), QStringLiteral("3"));
    EXPECT_EQ(f.applied, 5);
    EXPECT_EQ(f.onDisk(AlertKind::memoryPressure).threshold, 3);
}

// Whatever an earlier run stored is shown so it reads back as that number: whole when it fits the
// field, else shortened with the exact number as the tooltip. Passing through a field without
// typing stores nothing.
TEST(AlertsPage, StoredThresholdsShowInFullOrShortenedAndLeavingThemChangesNothing) {
    Fixture f;
    const std::map<AlertKind, double> stored{{AlertKind::diskWrite, 1e308},
                                             {AlertKind::networkHeavy, 123456789.25},
                                             {AlertKind::memoryGrowth, 0.0001},
                                             {AlertKind::swapGrowth, 1.0 / 3},
                                             {AlertKind::batteryDrain, 25}};
    f.storeRules([&](auto& rules) {
        for (auto& r : rules)
            if (stored.contains(r.kind)) r.threshold = stored.at(r.kind);
    });
    f.open();
    const QLocale locale;
    for (const auto& [kind, value] : stored) {
        RuleEditor* editor = f.editor(kind);
        const QString text = editor->thresholdField()->text();
        SCOPED_TRACE(std::string(toString(kind)) + " shows " + text.toStdString());
        // Drawn whole: a line edit scrolls a text wider than its inside, cutting off its start.
        const QLineEdit* shown = editor->thresholdField();
        const QMargins margins = shown->textMargins();
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(text), shown->width() - margins.left() - margins.right() - 4);
        bool ok = false;
        if (const auto& tip = editor->row().thresholdTip) {
            EXPECT_EQ(locale.toDouble(qs(*tip), &ok), value);
            EXPECT_TRUE(editor->thresholdField()->toolTip().contains(qs(*tip)));
            EXPECT_NEAR(locale.toDouble(text, &ok), value, std::fabs(value) * 0.05); // two digits at least
        } else {
            EXPECT_EQ(locale.toDouble(text, &ok), value);
            EXPECT_TRUE(editor->thresholdField()->toolTip().isEmpty());
        }
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(f.editor(AlertKind::batteryDrain)->thresholdField()->text(), QStringLiteral("25"));

    for (const auto& [kind, value] : stored) {
        QLineEdit* field = f.editor(kind)->thresholdField();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    }
    for (const auto& [kind, value] : stored) EXPECT_EQ(f.stored(kind).threshold, value) << toString(kind);
    EXPECT_EQ(f.applied, 0);
}

TEST(AlertsPage, SwitchesStoreTheirChoice) {
    Fixture f;
    AlertsPage& page = f.open();
    click(f.editor(AlertKind::networkHeavy)->toggle());
    EXPECT_FALSE(f.stored(AlertKind::networkHeavy).enabled);
    EXPECT_FALSE(f.onDisk(AlertKind::networkHeavy).enabled);
    EXPECT_EQ(f.applied, 1);

    // Notifications are a preference, not a rule: stored, nothing handed over, nothing asked.
    click(page.notificationsToggle());
    EXPECT_FALSE(f.model->settings().notificationsEnabled());
    EXPECT_FALSE(AppSettings(QString::fromStdString(f.settingsPath())).notificationsEnabled());
    EXPECT_EQ(f.applied, 1);
    click(page.notificationsToggle());
    EXPECT_TRUE(f.model->settings().notificationsEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AlertsPage, RecentListsTheFortyNewestAndClearsAtOnce) {
    Fixture f;
    AlertsPage& page = f.open();
    EXPECT_FALSE(page.clearButton()->isEnabled());
    EXPECT_FALSE(page.noAlertsState()->isHidden());
    EXPECT_EQ(page.noAlertsState()->message(), QStringLiteral("No alerts yet."));

    for (int i = 0; i < 55; ++i) f.model->alerts().handle({alert(i)}); // each put first
    ASSERT_EQ(page.alertRows().size(), 40u);
    EXPECT_EQ(page.alertRows().front()->row().title, "Alert 54");
    EXPECT_EQ(page.alertRows().back()->row().title, "Alert 15");
    EXPECT_TRUE(page.noAlertsState()->isHidden());
    EXPECT_TRUE(page.clearButton()->isEnabled());

    click(page.clearButton());
    EXPECT_TRUE(f.model->alerts().alerts().empty());
    EXPECT_TRUE(page.alertRows().empty());
    EXPECT_FALSE(page.noAlertsState()->isHidden());
    EXPECT_FALSE(page.clearButton()->isEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // no confirmation
}

TEST(AlertsPage, AnAlertShowsOnlyItsTimeOfDay) {
    const Date yesterday = std::floor(Clock::now() / 60) * 60 - 86'400 - 3600 + 20; // mid-minute
    const QString text = QString::fromStdString(AlertsPage::timeOfDay(yesterday));
    const QTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(yesterday)).time();
    EXPECT_TRUE(text.contains(QString::number(time.minute()).rightJustified(2, QLatin1Char('0')))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::number(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(yesterday)).date().year())));
    EXPECT_LE(text.size(), 8) << text.toStdString();
}

// The real engine, a rule any disk meets, and the notification peer on a private bus: the alert is
// listed, and with notifications off nothing is posted. The one volume is the temporary folder's own
// file system, mounted at the fixture root's "/": a container's or a chroot's root is no disk.
TEST(AlertsPage, ALowRuleFiresFromTheRealEngineAndIsListedWithoutANotification) {
    test::PrivateSessionBus bus;
    if (!bus.startNotificationPeer()) GTEST_FAIL() << bus.problem();
    Fixture f;
    f.dir.write("root/proc/self/mountinfo", "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n");
    f.storeRules(
        [](auto& rules) {
            for (auto& r : rules) {
                r.enabled = r.kind == AlertKind::lowStorage;
                if (r.kind == AlertKind::lowStorage) {
                    r.threshold = 101; // % free: every disk has less
                    r.notify = true;
                }
            }
        },
        /*notifications=*/false);
    AppModel::Options options = test::modelOptionsIn(f.dir);
    options.installed = true;
    options.notificationBus = bus.connection();
    AlertsPage& page = f.open(std::move(options));
    f.model->setWindowVisible(true);
    f.model->start();

    ASSERT_TRUE(test::waitFor([&] { return !page.alertRows().empty(); }, 30'000)) << "no alert fired";
    const auto& row = page.alertRows().front()->row();
    EXPECT_NE(row.title.find("is running out of space"), std::string::npos) << row.title;
    EXPECT_TRUE(page.clearButton()->isEnabled());
    EXPECT_TRUE(bus.notifyCalls(1, 2).empty());
    EXPECT_EQ(f.applied, 0);
}

// Both cards span the page, so every rule keeps its name, unit and "… min cooldown" on one line and
// the stepper its 190 px, down to the narrowest window's page.
TEST(AlertsPage, RulesHaveTheWidthTheyNeed) {
    Fixture f;
    AlertsPage& page = f.open();
    for (int width : {1040, 712}) {
        page.resize(width, 1400);
        QApplication::processEvents();
        for (RuleEditor* editor : page.ruleEditors()) {
            const std::string name = editor->row().title + " at " + std::to_string(width);
            EXPECT_EQ(editor->cooldownStepper()->width(), 190) << name;
            const QFontMetrics caption(editor->unitLabel()->font());
            EXPECT_LE(editor->unitLabel()->height(), caption.height() + 2) << name << ": the unit wraps";
            for (auto* label : editor->findChildren<Label*>()) {
                if (label == editor->unitLabel()) continue;
                if (editor->cooldownStepper()->isAncestorOf(label)) { // one line as tall as the stepper: it must fit
                    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width()) << name;
                    continue;
                }
                EXPECT_LE(label->height(), QFontMetrics(label->font()).height() + 2) << name << ": \"" << label->text().toStdString() << "\" wraps";
            }
            EXPECT_LE(editor->mapTo(&page, QPoint(editor->width(), 0)).x(), width) << name;
        }
    }
}
