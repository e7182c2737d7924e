#pragma once

#include <functional>
#include <vector>

#include <QObject>

class QAction;
class QMenuBar;

namespace quillmere {

class AppModel;
class MainWindow;
class WindowManager;

// The program's own commands the menu calls; navigation and the window it drives itself.
struct MenuCommands {
    std::function<void()> about;
    std::function<void()> checkForUpdates;
    std::function<void()> reportBug;
    std::function<void()> openDisclaimer;
    std::function<void()> quit;
};

// The main window's menu bar: Quillmere, Edit, View, Go (every page, Ctrl+1…9 for the first
// nine), Window and Help. Items stay current with the model: Back and Forward are enabled while
// their history has pages, the sidebar item names what it will do, and the Go menu checks the
// page shown, however it was chosen. Editing commands go to the focused widget.
class MainMenu final : public QObject {
    Q_OBJECT
public:
    MainMenu(MainWindow& window, AppModel& model, WindowManager& windows, MenuCommands commands);

private:
    void buildApplicationMenu(QMenuBar* bar);
    void buildEditMenu(QMenuBar* bar);
    void buildViewMenu(QMenuBar* bar);
    void buildGoMenu(QMenuBar* bar);
    void buildWindowMenu(QMenuBar* bar);
    void buildHelpMenu(QMenuBar* bar);
    void validate();

    MainWindow& window_;
    AppModel& model_;
    WindowManager& windows_;
    MenuCommands commands_;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* sidebar_ = nullptr;
    QAction* fullScreen_ = nullptr;
    std::vector<QAction*> pages_; // in shortcut order
};

} // namespace quillmere
