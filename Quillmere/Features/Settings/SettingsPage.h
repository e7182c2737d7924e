#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DesignSystem/PageScaffold.h"
#include "Features/Settings/SettingsPresenter.h"
#include "Features/Settings/SettingsServices.h"
#include "Features/Settings/UpdatesPresenter.h"
#include "Settings/DisplayOptions.h"

namespace quillmere {

class AppModel;
class TabStrip;
class SettingsGroup;
class SettingsTabView;

// The user's preferences in five tabs (General, Menu Bar, Data, Privacy, Updates), each a set of
// groups of rows in the page's grid. Controls write AppSettings at once; the page adds what a
// control alone cannot: it hands changed sampling, process and retention settings to the engines,
// asks before deleting the history, and keeps the login switch's and a manual update check's state
// while it is shown. It opens on General, or on the tab Navigation::openSettings asked for.
class SettingsPage : public PageScaffold {
    Q_OBJECT
public:
    using SettingsTab = SettingsPresenter::SettingsTab;

    explicit SettingsPage(AppModel& model, QWidget* parent = nullptr);
    SettingsPage(AppModel& model, SettingsServices services, QWidget* parent = nullptr);
    ~SettingsPage() override;

    AppModel& model() const { return model_; }
    const SettingsServices& services() const { return services_; }

    SettingsTab tab() const { return tab_; }
    void selectTab(SettingsTab tab);
    TabStrip* tabStrip() const { return strip_; }
    SettingsTabView* tabView() const { return view_; }
    const std::vector<SettingsGroup*>& groups() const;

    // General: the autostart entry, as the system reports it after each use of the switch.
    bool loginEnabled() const { return loginEnabled_; }
    const std::optional<std::string>& loginError() const { return loginError_; }
    void setLaunchAtLogin(bool on);

    // Menu Bar: moves the metric's tray item up (−1) or down (+1); nothing at either end.
    void move(MenuMetric metric, int offset);

    // Data.
    void revealDatabase();
    // Asks first; deletes only on "Delete history", then reloads the totals, even if the page is
    // left meanwhile.
    void requestDeleteHistory();

    // Privacy.
    void openNotificationSettings();
    void reportBug();
    void openDisclaimer();
    // Every setting back to its default, handed to the engines at once.
    void resetAll();

    // Updates: a check that outlives the page; its answer reaches the page only while it exists.
    const UpdatesPresenter::CheckState& checkState() const { return check_; }
    void checkNow();
    void openDownload();

signals:
    void loginChanged();
    void checkStateChanged();

protected:
    void refresh() override;

private:
    void showTab();

    AppModel& model_;
    SettingsServices services_;
    SettingsTab tab_ = SettingsTab::general;
    TabStrip* strip_ = nullptr;
    SettingsTabView* view_ = nullptr;
    bool loginEnabled_ = false;
    std::optional<std::string> loginError_;
    UpdatesPresenter::CheckState check_;
};

} // namespace quillmere
