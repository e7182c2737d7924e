/*
 * Fills the settings page's set of callbacks with calls into the running app, Qt and the desktop.
 * The actions are lambdas that do their work when the page calls them. The data folder, home,
 * process visibility and notification command are worked out once, here, and don't follow later
 * changes.
 */
#include "Features/Settings/SettingsServices.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "App/AppModel.h"
#include "App/BugReporter.h"
#include "App/FileManager.h"
#include "App/LoginItem.h"
#include "DesignSystem/ConfirmDialog.h"
#include "Features/Settings/PrivacyPresenter.h"
#include "History/HistoryStore.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/MountInfo.h"

namespace quillmere {

SettingsServices SettingsServices::system(AppModel& model) {
    const Env& env = Env::current();
    SettingsServices s;
    // The model is captured by reference, so it must outlive these services and every copy of
    // them.
    s.applySettings = [&model] { model.applySettings(); };
    s.loginEnabled = [] { return LoginItem::isEnabled(); };
    s.setLogin = [](bool on) { LoginItem::set(on); };
    s.confirmer = std::make_shared<DialogConfirmer>();
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    s.reveal = [](const QString& path) { FileManager::reveal(path); };
    s.reportBug = [](QWidget* parent) { BugReporter::compose(std::nullopt, parent); };
    s.startDetached = [](const std::vector<std::string>& command) {
        // front() on an empty vector is undefined, so this test comes first. {"a", "b c"} starts a
        // with the single argument "b c".
        if (command.empty()) return;
        QStringList arguments;
        for (size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);
        QProcess::startDetached(QString::fromStdString(command.front()), arguments);
    };
    s.dataFolder = HistoryStore::defaultDirectory(env);
    s.home = env.home;
    s.processesVisible = PrivacyPresenter::processesVisible(MountInfo::read());
    s.notificationSettings =
        PrivacyPresenter::notificationSettingsCommand(env.currentDesktop, env.searchPath, PrivacyPresenter::isExecutableFile);
    return s;
}

} // namespace quillmere
