#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "App/Page.h"

namespace quillmere {

class AppSettings;

// Which page the main window shows, with its back and forward history (in memory only), the
// application the applications page opens on, the welcome sheet and the sidebar's visibility
// (kept under "sidebarVisible"). Main thread only.
class Navigation final : public QObject {
    Q_OBJECT
public:
    explicit Navigation(AppSettings& settings, QObject* parent = nullptr);

    Page selectedPage() const { return selected_; }
    // Selecting another page pushes the one left on the back stack and empties the forward stack.
    void setSelectedPage(Page page);
    // Oldest first.
    const std::vector<Page>& backStack() const { return back_; }
    const std::vector<Page>& forwardStack() const { return forward_; }
    void goBack();
    void goForward();

    bool sidebarVisible() const { return sidebarVisible_; }
    // Written on every assignment, equal or not.
    void setSidebarVisible(bool visible);
    bool showWelcome() const { return showWelcome_; }
    void setShowWelcome(bool show);
    const std::optional<std::string>& selectedAppKey() const { return selectedAppKey_; }
    void setSelectedAppKey(const std::optional<std::string>& key);
    // The applications page on one application.
    void openApplication(const std::string& key);

    // The settings page on one tab (its raw value, "data"), where the page otherwise opens on
    // General; the page takes the tab when it is built.
    void openSettings(const std::string& tab);
    std::optional<std::string> takeSettingsTab() { return std::exchange(settingsTab_, std::nullopt); }

    // Asks the sidebar to move the focus into its search field.
    void requestSidebarSearch() { emit sidebarSearchRequested(); }

signals:
    void selectedPageChanged();
    void stacksChanged();
    void sidebarVisibleChanged();
    void showWelcomeChanged();
    void selectedAppKeyChanged();
    void sidebarSearchRequested();

private:
    void select(Page page, bool fromHistory);
    // Moves to the last page of `from`, leaving the current one on `to`.
    void step(std::vector<Page>& from, std::vector<Page>& to);

    AppSettings& settings_;
    Page selected_ = Page::overview;
    std::vector<Page> back_;
    std::vector<Page> forward_;
    bool sidebarVisible_ = true;
    bool showWelcome_ = false;
    std::optional<std::string> selectedAppKey_;
    std::optional<std::string> settingsTab_;
};

} // namespace quillmere
