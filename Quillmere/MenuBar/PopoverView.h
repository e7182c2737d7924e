#pragma once

#include <array>
#include <string>

#include <QWidget>

#include "MenuBar/StatusBarController.h"

class QStackedWidget;

namespace quillmere {

class AppModel;
class Button;
class PopoverAppsTab;
class PopoverDevTab;
class PopoverOverviewTab;
class SegmentedControl;

// The panel a left click on a tray item opens: a header with the logo, the tab picker and a
// button to the main window, above the chosen tab. It lives as long as the tray items, so the
// tab survives closing; the tab is also kept under "popoverTab". While shown the model samples at
// the foreground rate; it closes on a click anywhere else.
class PopoverView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 560;
    static constexpr std::array<const char*, 3> kTabs{"overview", "apps", "dev"};

    PopoverView(AppModel& model, StatusBarController::ShowWindow showWindow, QWidget* parent = nullptr);

    // Under the tray icon's rectangle; at the cursor when the tray gives none. On screen.
    void showUnder(const QRect& anchor);

    const std::string& tab() const { return tab_; }
    // As a click on the picker does: the tab is shown and stored.
    void selectTab(const std::string& tab);

    PopoverOverviewTab& overviewTab() { return *overview_; }
    PopoverAppsTab& appsTab() { return *apps_; }
    PopoverDevTab& devTab() { return *dev_; }
    SegmentedControl& picker() { return *picker_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showTab();
    void refresh();
    void restyle();

    AppModel& model_;
    StatusBarController::ShowWindow showWindow_;
    std::string tab_ = "overview";
    SegmentedControl* picker_ = nullptr;
    Button* open_ = nullptr;
    QStackedWidget* body_ = nullptr;
    PopoverOverviewTab* overview_ = nullptr;
    PopoverAppsTab* apps_ = nullptr;
    PopoverDevTab* dev_ = nullptr;
};

} // namespace quillmere
