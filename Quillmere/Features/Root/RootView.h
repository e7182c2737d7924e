#pragma once

#include <functional>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "App/Page.h"

class QDialog;
class QVariantAnimation;

namespace quillmere {

class AppModel;
class Sidebar;

// The whole content of the main window: the sidebar beside the page that the navigation selects.
// The sidebar's width follows the window's; it slides in and out when shown and hidden (at once
// when the desktop asks for reduced motion) and does not exist while hidden. Selecting another
// page builds it afresh and drops the one left, which moves the sampling demand with it.
class RootView : public QWidget {
    Q_OBJECT
public:
    // Builds the first-run welcome sheet when the navigation asks for it.
    using SheetFactory = std::function<QDialog*(AppModel& model, QWidget* parent)>;

    RootView(AppModel& model, QWidget* parent = nullptr);

    // The sidebar's content width, measured once per process from the page titles.
    static double contentWidth();
    double sidebarWidth() const;

    Sidebar* sidebar() const { return sidebar_; }
    QWidget* page() const { return page_; }
    Page shownPage() const { return shown_; }
    bool isSliding() const;

    // Until a sheet is installed, and until the window is active, a welcome that is asked for
    // waits; showing it sets "hasOnboarded", so the first run counts as done only once the user saw
    // the sheet.
    void setWelcomeSheet(SheetFactory factory);
    QDialog* welcomeSheet() const { return sheet_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showPage();
    void makeSidebar();
    void sidebarVisibilityChanged();
    void focusSearch();
    // The page's heading takes the keyboard (as the window comes back, while a dialog over it has
    // it), where a screen reader hears which page shows.
    void focusHeading();
    void presentWelcome();
    void place();

    AppModel& model_;
    Sidebar* sidebar_ = nullptr;
    QWidget* page_ = nullptr;
    Page shown_ = Page::overview;
    double reveal_ = 1; // 0: sidebar out of view, 1: fully in
    QVariantAnimation* slide_ = nullptr;
    SheetFactory sheetFactory_;
    QPointer<QDialog> sheet_;
    bool awaitingWindow_ = false; // a welcome asked for waits for the window to come up
};

} // namespace quillmere
