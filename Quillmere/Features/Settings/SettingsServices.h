#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QString;
class QUrl;
class QWidget;

namespace quillmere {

class AppModel;
class Confirmer;

// What the settings page does outside itself: the engines, the login item, the desktop (browser,
// file manager, settings, mail) and what it knows of this computer. system() is the real thing;
// tests hand in their own.
struct SettingsServices {
    // After a change of the sampling, process or retention settings.
    std::function<void()> applySettings;
    // The autostart entry: whether it is on, and writing or removing it (throws with the reason).
    std::function<bool()> loginEnabled;
    std::function<void(bool)> setLogin;
    std::shared_ptr<Confirmer> confirmer;
    std::function<void(const QUrl&)> openUrl;
    std::function<void(const QString& path)> reveal;
    std::function<void(QWidget* parent)> reportBug;
    // Starts a program (path, then its arguments) detached, without a shell.
    std::function<void(const std::vector<std::string>&)> startDetached;

    std::string dataFolder; // where the history database lies
    std::string home;
    bool processesVisible = true; // /proc shows other users' processes
    // The desktop's notification settings, when it has a program for them.
    std::optional<std::vector<std::string>> notificationSettings;

    static SettingsServices system(AppModel& model);
};

} // namespace quillmere
