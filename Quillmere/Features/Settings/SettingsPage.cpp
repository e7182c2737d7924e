/*
 * Hosts the settings tabs and carries out what their controls ask for. A choice on the tab strip
 * goes through selectTab to showTab, which builds the matching view and places its groups on the
 * page's grid. Views get a reference to the page and call back into it, and the page passes the
 * work to the model or to the functions in its services. Login and update-check states are kept
 * here and announced by signals, so they outlast the view that shows them.
 */
#include "Features/Settings/SettingsPage.h"

#include <exception>

#include <QPointer>
#include <QUrl>

#include "App/AppInfo.h"
#include "App/AppModel.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Confirmer.h"
#include "DesignSystem/TabStrip.h"
#include "DesignSystem/Text.h"
#include "Features/Root/PageFrame.h"
#include "Features/Settings/DataPresenter.h"
#include "Features/Settings/DataTab.h"
#include "Features/Settings/GeneralTab.h"
#include "Features/Settings/MenuBarPresenter.h"
#include "Features/Settings/MenuBarTab.h"
#include "Features/Settings/PrivacyPresenter.h"
#include "Features/Settings/PrivacyTab.h"
#include "Features/Settings/SettingsGroup.h"
#include "Features/Settings/UpdatesTab.h"

namespace quillmere {

using SettingsPresenter::allTabs;

SettingsPage::SettingsPage(AppModel& model, QWidget* parent) : SettingsPage(model, SettingsServices::system(model), parent) {}

SettingsPage::SettingsPage(AppModel& model, SettingsServices services, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::settings), pageHeader(Page::settings),
                   {.subtitle = qs(SettingsPresenter::kSubtitle), .gridMinimum = SettingsPresenter::kGridMinimum,
                    .fitsWindow = false},
                   parent),
      model_(model), services_(std::move(services)) {
    // The function is tested before it is called, so services without one count as login off.
    loginEnabled_ = services_.loginEnabled && services_.loginEnabled();

    std::vector<TabStrip::Tab> tabs;
    // The strip is filled in the order of allTabs, yet its current index is set from the enum's
    // value. The two must agree, or the strip would mark one tab while the page shows another.
    for (SettingsTab t : allTabs)
        tabs.push_back({.title = qs(SettingsPresenter::title(t)), .symbol = std::string(SettingsPresenter::symbol(t))});
    // A requested name that matches no tab falls back to General.
    if (const auto asked = model_.navigation().takeSettingsTab())
        tab_ = SettingsPresenter::tabFromString(*asked).value_or(SettingsTab::general);
    strip_ = new TabStrip(std::move(tabs), this);
    strip_->setAccessibleName(QStringLiteral("Settings tabs"));
    strip_->setCurrent(static_cast<int>(tab_));
    setAccessory(strip_);
    connect(strip_, &TabStrip::chosen, this, [this](int index) { selectTab(allTabs.at(static_cast<size_t>(index))); });

    // Only a real change reaches the engines: AppSettings signals nothing for an equal value, so
    // opening the page or a control set to its stored value calls nothing.
    AppSettings& settings = model_.settings();
    // The function is tested at each signal, not once when connecting, so services without one are
    // simply left uncalled.
    const auto apply = [this] {
        if (services_.applySettings) services_.applySettings();
    };
    for (auto changed : {&AppSettings::foregroundIntervalChanged, &AppSettings::backgroundIntervalChanged,
                         &AppSettings::includeSystemProcessesChanged, &AppSettings::perProcessNetworkChanged,
                         &AppSettings::projectDetectionChanged, &AppSettings::idleThresholdHoursChanged,
                         &AppSettings::retentionDaysChanged})
        connect(&settings, changed, this, apply);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
    showTab();
}

SettingsPage::~SettingsPage() = default;

// The reference belongs to the current view and is no longer valid after a tab change.
const std::vector<SettingsGroup*>& SettingsPage::groups() const { return view_->groups(); }

void SettingsPage::refresh() { setHasFirstSample(model_.hasFirstSample()); }

void SettingsPage::selectTab(SettingsTab tab) {
    // Set before the early return, so the strip agrees with the page when the call didn't come
    // from the strip. Choosing the tab already shown keeps its widgets as they are.
    strip_->setCurrent(static_cast<int>(tab));
    if (tab == tab_) return;
    tab_ = tab;
    showTab();
}

void SettingsPage::showTab() {
    if (view_) {
        // The old groups leave the grid and are hidden at once, so that they take no room beside
        // the new ones while they wait to be deleted.
        for (SettingsGroup* group : view_->groups()) {
            grid()->removeWidget(group);
            group->hide();
            group->deleteLater(); // the click that changed tabs may come from inside it
        }
        // The view goes only after the loop, which walks the list of groups the view holds.
        // Deleting it also ends connections that have it as context, such as the Privacy tab's
        // reset.
        delete view_;
    }
    switch (tab_) {
    case SettingsTab::general: view_ = new GeneralTab(*this); break;
    case SettingsTab::menuBar: view_ = new MenuBarTab(*this); break;
    case SettingsTab::data: view_ = new DataTab(*this); break;
    case SettingsTab::privacy: view_ = new PrivacyTab(*this); break;
    case SettingsTab::updates: view_ = new UpdatesTab(*this); break;
    }
    view_->setParent(this);
    // Only the groups go on the grid; the view itself is kept as the object that made them.
    for (SettingsGroup* group : view_->groups()) addCard(group, CardSpan::half);
}

void SettingsPage::setLaunchAtLogin(bool on) {
    // The switch ends up showing what the system reports, not what was asked for.
    try {
        services_.setLogin(on);
        loginError_.reset();
    } catch (const std::exception& error) {
        loginError_ = error.what();
    }
    // Read again after success and failure alike. The error and the state are both set before the
    // signal, so a listener sees a matching pair.
    loginEnabled_ = services_.loginEnabled();
    emit loginChanged();
}

void SettingsPage::move(MenuMetric metric, int offset) {
    AppSettings& settings = model_.settings();
    // An empty result leaves the stored order untouched.
    if (auto moved = MenuBarPresenter::move(settings.menuBarItems(), metric, offset)) settings.setMenuBarItems(*moved);
}

void SettingsPage::revealDatabase() { services_.reveal(qdata(DataPresenter::databasePath(services_.dataFolder))); }

void SettingsPage::requestDeleteHistory() {
    // The dialog runs its own event loop, in which this page may go: only locals are used after it.
    AppModel& model = model_;
    // The local shared pointer keeps the confirmer alive through its own call, even if the page
    // and its services are gone by the time it returns.
    const std::shared_ptr<Confirmer> confirmer = services_.confirmer;
    // Only the answer 0 goes on to delete; any other result leaves the history alone.
    if (confirmer->confirm(SettingsPresenter::deleteHistoryRequest()) != size_t{0}) return;
    model.post([history = model.history()] { history->clearAll(); });
    // Its read goes to the same worker after the deletion, so it finds the tables empty.
    model.totals().refresh();
}

void SettingsPage::openNotificationSettings() {
    if (services_.notificationSettings) services_.startDetached(*services_.notificationSettings);
}

void SettingsPage::reportBug() { services_.reportBug(window()); }

void SettingsPage::openDisclaimer() {
    services_.openUrl(QUrl(qdata(AppInfo::siteURL(PrivacyPresenter::kDisclaimerPage, model_.updates().siteBase()))));
}

void SettingsPage::resetAll() {
    model_.settings().resetAll();
    // Called here as well as on the settings' change signals, so the engines are reached even when
    // none of the connected settings changed.
    if (services_.applySettings) services_.applySettings();
}

void SettingsPage::checkNow() {
    // A request made while a check is running is dropped, so the page has one fetch under way at a
    // time.
    if (check_.checking) return;
    // The flags are set before the fetch starts, so a result that arrived at once would still
    // leave checking false at the end. failed keeps the last check's value until the new result is
    // in.
    check_.checking = true;
    check_.checkedOnce = true;
    emit checkStateChanged();
    // QPointer turns null when the page is destroyed, which lets the callback outlive it; nothing
    // of the page may be touched before that test.
    model_.updates().fetchUpdate([page = QPointer<SettingsPage>(this)](const UpdateChecker::Result& result) {
        if (!page) return; // the page was left; the model keeps what the check found
        page->check_.failed = !result.has_value();
        page->check_.checking = false;
        emit page->checkStateChanged();
    });
}

void SettingsPage::openDownload() {
    // Does nothing when the model has no download to offer.
    if (const auto url = model_.updates().availableDownload()) services_.openUrl(*url);
}

} // namespace quillmere

#include "moc_SettingsPage.cpp"
