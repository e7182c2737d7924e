#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QStringList>

#include "App/AppModel.h"
#include "App/LaunchPlan.h"
#include "App/WindowManager.h"
#include "MenuBar/TrayHostWatcher.h"

namespace quillmere {

class MainMenu;
class MainWindow;
class StatusBarController;

// The program from launch to quit: owns the model, the window manager and the tray, builds the
// menu with the window, starts the model, brings the window up as the command line asks, offers a
// crash report two seconds later, and at quit ends sampling, writes the history's closed minutes
// and lets the storage and organizer jobs end, all within one deadline (2 s), which is also what
// SIGTERM, SIGINT and SIGHUP lead to. It never runs unseen: without a tray
// host the window opens (also when the host goes away) and closing it quits. Main thread only.
class Application final : public QObject {
    Q_OBJECT
public:
    struct Options {
        AppModel::Options model;
        std::optional<TrayHostWatcher::Setup> trayHost; // default: the session bus and Qt's own answer
        bool offerCrashReport = true;
        double quitPatience = 2; // seconds the quit waits, for everything together
    };

    explicit Application(Options options, QObject* parent = nullptr);
    ~Application() override;

    AppModel& model() { return *model_; }
    WindowManager& windows() { return *windows_; }
    TrayHostWatcher& trayHost() { return *tray_; }

    // The launch sequence, with the arguments after the program's name.
    void launch(const QStringList& arguments);
    // A later launch's arguments: the window comes up as that launch would have brought it up.
    void handOver(const QStringList& arguments);

    void showAbout();
    void openDisclaimer();
    // The menu's Quit, and where the quit signals lead.
    static void quit();
    // Once the event loop has ended (the quit began as it ended): whether the program may end as
    // usual. False when, by the quit's deadline, sampling had not ended, the history was not
    // written or a job still waited (on a volume that doesn't answer); then it must end without
    // waiting for them (_exit), as freeing what they use would wait.
    bool finish();

private:
    void windowCreated(MainWindow* window);
    void bringUp(const LaunchPlan& plan);
    // Without a tray the window is the only way to the program.
    bool hasTray() const;
    void showIfUnseen();
    void stop();

    std::unique_ptr<AppModel> model_;
    WindowManager* windows_ = nullptr;
    StatusBarController* statusBar_ = nullptr; // made at launch, kept for the life of the program
    TrayHostWatcher* tray_ = nullptr;
    bool launched_ = false;
    bool offerCrashReport_ = true;
    double quitPatience_ = 2;
    bool stopped_ = false;
    bool ended_ = false; // at quit, everything by the deadline
};

} // namespace quillmere
