/*
 * Builds the Updates group with its two rows, then keeps them in step with the settings, the
 * update checker and the page. Clicks on the two buttons go to SettingsPage, which holds the state
 * of the check. Its checkStateChanged and the checker's availableUpdateChanged both lead back to
 * showState(), which sets the second row from the current values.
 */
#include "Features/Settings/UpdatesTab.h"

#include <QHBoxLayout>
#include <QUrl>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Toggle.h"
#include "Features/Settings/SettingRow.h"
#include "Features/Settings/SettingsGroup.h"
#include "Features/Settings/SettingsPage.h"
#include "Features/Settings/UpdatesPresenter.h"

namespace quillmere {

namespace P = UpdatesPresenter;

UpdatesTab::UpdatesTab(SettingsPage& page) : SettingsTabView(&page), page_(page) {
    AppSettings& settings = page.model().settings();
    UpdateChecker& updates = page.model().updates();

    // Only the host name goes into the footer, without the scheme or path of the site's base.
    const QString host = QUrl(qdata(updates.siteBase())).host();
    group_ = addGroup(std::string(P::kUpdates), P::footer(ss(host)));

    automatic_ = makeSwitch(P::automaticRow().title, group_);
    automatic_->setChecked(settings.checkForUpdates());
    addRow(group_, P::automaticRow(), automatic_);
    // Only stored: the daily check reads it when it fires; switching it on starts no check.
    connect(automatic_, &Toggle::clicked, this, [&settings](bool on) { settings.setCheckForUpdates(on); });
    // The switch also follows the setting when something other than a click on it changes the
    // value. With this tab as context, the connection ends when the tab is destroyed.
    connect(&settings, &AppSettings::checkForUpdatesChanged, this,
            [this, &settings] { automatic_->setChecked(settings.checkForUpdates()); });

    // Both buttons share one widget, because a row takes a single control.
    auto* buttons = new QWidget(group_);
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    check_ = new Button(qs(P::kCheckNow), Button::Role::secondary, buttons);
    check_->setControlSize(Button::Size::small);
    download_ = new Button(qs(P::kDownload), Button::Role::primary, buttons);
    download_->setControlSize(Button::Size::small);
    line->addWidget(check_);
    line->addWidget(download_);
    // No available version is passed yet; showState() at the end of the constructor sets the title
    // that counts.
    updateRow_ = addRow(group_, P::updateRow(page_.checkState(), std::nullopt, updates.currentVersion()), buttons);
    connect(check_, &Button::clicked, &page_, &SettingsPage::checkNow);
    connect(download_, &Button::clicked, &page_, &SettingsPage::openDownload);

    connect(&page_, &SettingsPage::checkStateChanged, this, &UpdatesTab::showState);
    connect(&updates, &UpdateChecker::availableUpdateChanged, this, &UpdatesTab::showState);
    // Must come last: it uses updateRow_, check_ and download_, which are null until they are
    // built above.
    showState();
}

void UpdatesTab::showState() {
    const UpdateChecker& updates = page_.model().updates();
    const auto& available = updates.availableUpdate();
    updateRow_->setRow(P::updateRow(page_.checkState(), available ? std::optional(available->version) : std::nullopt,
                                    updates.currentVersion()));
    // Off while a check runs, so the button can't ask for a second one meanwhile.
    check_->setEnabled(!page_.checkState().checking);
    // Only a download on the site's own host, over https.
    download_->setVisible(available.has_value() && updates.availableDownload().has_value());
}

} // namespace quillmere

#include "moc_UpdatesTab.cpp"
