/*
 * Lays out the privacy settings as groups of rows and wires their buttons to the page. Wording
 * comes from the presenter, fed with the facts held in the page's services, and is fixed at
 * construction except for the reset row. Most clicks go straight to a slot of the page; a reset
 * also comes back here to rewrite its row and move the keyboard focus to the outcome.
 */
#include "Features/Settings/PrivacyTab.h"

#include <QLabel>

#include "DesignSystem/Button.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Settings/PrivacyPresenter.h"
#include "Features/Settings/SettingRow.h"
#include "Features/Settings/SettingsGroup.h"
#include "Features/Settings/SettingsPage.h"

namespace quillmere {

namespace P = PrivacyPresenter;

namespace {

// The constructor puts this name on the check mark and grantedMark looks for it, so both must use
// the same one.
const char* const kMarkName = "grantedMark";

Button* smallButton(std::string_view title, QWidget* parent) {
    auto* button = new Button(qs(title), Button::Role::secondary, parent);
    button->setControlSize(Button::Size::small);
    return button;
}

} // namespace

PrivacyTab::PrivacyTab(SettingsPage& page) : SettingsTabView(&page) {
    const SettingsServices& services = page.services();

    SettingsGroup* permissions = addGroup(std::string(P::kPermissions));
    for (const P::Permission& permission :
         P::permissions({.processesVisible = services.processesVisible,
                         .notificationSettingsFound = services.notificationSettings.has_value()})) {
        QWidget* control = nullptr;
        // A button takes precedence over a check mark. A permission with neither leaves control
        // null, and its row ends after the texts. Without an action, notifications_ stays null
        // too, so callers of its getter must allow for that.
        if (permission.action) {
            notifications_ = smallButton(*permission.action, permissions);
            connect(notifications_, &Button::clicked, &page, &SettingsPage::openNotificationSettings);
            control = notifications_;
        } else if (permission.granted) {
            control = Symbols::themedLabel("checkmark.circle.fill", [] { return Theme::shared().figure(Hues::good); }, 18, permissions);
            control->setObjectName(QLatin1String(kMarkName));
            control->setAccessibleName(QStringLiteral("Granted"));
        }
        permissions_.push_back(addRow(permissions, permission.row, control));
    }

    addRow(addGroup(std::string(P::kPrivacy)), P::privacyStatement());

    SettingsGroup* support = addGroup(std::string(P::kSupport));
    report_ = smallButton(P::kReport, support);
    read_ = smallButton(P::kRead, support);
    report_->setAccessibleName(qs(P::buttonName(P::kReport, P::reportBug())));
    read_->setAccessibleName(qs(P::buttonName(P::kRead, P::disclaimer())));
    addRow(support, P::reportBug(), report_);
    addRow(support, P::disclaimer(), read_);
    // Queued, so the page's slot runs from the event loop after the button has finished handling
    // its click.
    connect(report_, &Button::clicked, &page, &SettingsPage::reportBug, Qt::QueuedConnection);
    connect(read_, &Button::clicked, &page, &SettingsPage::openDisclaimer);

    SettingsGroup* reset = addGroup(std::nullopt);
    reset_ = smallButton(P::kReset, reset);
    reset_->setAccessibleName(qs(P::buttonName(P::kReset, P::resetAll())));
    resetRow_ = addRow(reset, P::resetAll(), reset_);
    // A reset changes nothing on this tab: the line that says it was done is what a screen reader
    // hears, as the keyboard goes on from there.
    // Ringed round the row's texts, clear of both lines.
    FocusHandOff::outcomeLine(resetRow_->detailLabel(), resetRow_->texts(), {.outset = {5, 4, 5, 4}});
    QWidget::setTabOrder(resetRow_->detailLabel(), reset_); // Tab goes on to the button beside it
    // The order matters: the row is rewritten after the reset so that it reports the login state
    // as it then is, and setRow makes the detail line visible before focus is sent to it. A second
    // reset can give an equal row, which setRow skips, but the focus still moves.
    connect(reset_, &Button::clicked, this, [this, &page] {
        page.resetAll();
        resetRow_->setRow(P::resetAll(true, page.loginEnabled()));
        FocusHandOff::toOutcome(resetRow_->detailLabel(), &page);
    });
}

// Gives null both for a row without a control and for one whose control is something else, such as
// a button.
QWidget* PrivacyTab::grantedMark(const SettingRow* row) {
    QWidget* control = row->control();
    return control && control->objectName() == QLatin1String(kMarkName) ? control : nullptr;
}

} // namespace quillmere

#include "moc_PrivacyTab.cpp"
