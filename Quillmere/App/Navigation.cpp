/*
 * Keeps the selected page and its browser-style history, and signals the views when either
 * changes. Ordinary selections and history steps both end in select(), whose flag decides whether
 * the stacks are touched. The setters emit only on a real change, after the state is updated.
 */
#include "App/Navigation.h"

#include "Settings/AppSettings.h"

namespace quillmere {

Navigation::Navigation(AppSettings& settings, QObject* parent) : QObject(parent), settings_(settings) {
    // A value that is missing or isn't strictly a bool shows the sidebar.
    sidebarVisible_ =
        AppSettings::strictBool(settings_.storedValue(QLatin1String(SettingKeys::sidebarVisible))).value_or(true);
}

void Navigation::select(Page page, bool fromHistory) {
    // A tab asked for another time must not outlast the way to the settings page.
    if (page != Page::settings) settingsTab_.reset();
    const Page old = selected_;
    selected_ = page;
    if (page == old) return;
    if (!fromHistory) {
        back_.push_back(old);
        forward_.clear();
        emit stacksChanged();
    }
    emit selectedPageChanged();
}

void Navigation::setSelectedPage(Page page) { select(page, false); }

void Navigation::step(std::vector<Page>& from, std::vector<Page>& to) {
    if (from.empty()) return;
    const Page target = from.back();
    from.pop_back();
    // Must precede select(), which overwrites selected_. With back [overview] and settings shown,
    // going back leaves back empty, forward [settings] and overview selected.
    to.push_back(selected_);
    select(target, true);
    emit stacksChanged();
}

void Navigation::goBack() { step(back_, forward_); }

void Navigation::goForward() { step(forward_, back_); }

void Navigation::setSidebarVisible(bool visible) {
    // Stored before the equality check, so a choice equal to the default shown still reaches the
    // settings.
    settings_.writeValue(QLatin1String(SettingKeys::sidebarVisible), visible);
    if (visible == sidebarVisible_) return;
    sidebarVisible_ = visible;
    emit sidebarVisibleChanged();
}

void Navigation::setShowWelcome(bool show) {
    if (show == showWelcome_) return;
    showWelcome_ = show;
    emit showWelcomeChanged();
}

void Navigation::setSelectedAppKey(const std::optional<std::string>& key) {
    if (key == selectedAppKey_) return;
    selectedAppKey_ = key;
    emit selectedAppKeyChanged();
}

void Navigation::openApplication(const std::string& key) {
    // The key first: the applications page opens on it when it is built.
    setSelectedAppKey(key);
    setSelectedPage(Page::applications);
}

void Navigation::openSettings(const std::string& tab) {
    // Survives the selection below, since select() clears the tab only for other pages.
    settingsTab_ = tab;
    setSelectedPage(Page::settings);
}

} // namespace quillmere

#include "moc_Navigation.cpp"
