/*
 * Turns the result of a manual update check into an alert and acts on the answer. checkNow returns
 * once the check is started; its callback later builds the text with alertFor and runs the alert.
 * The checker and the parent may be destroyed in between, so the callback holds both through
 * QPointer.
 */
#include "App/UpdatePrompts.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "DesignSystem/ConfirmDialog.h"

namespace quillmere::UpdatePrompts {

AlertText alertFor(const UpdateChecker::Result& result, std::string_view currentVersion, std::string_view siteHost) {
    const std::string current(currentVersion);
    if (!result)
        return {.message = "Couldn't check for updates",
                .informative = "Quillmere couldn't reach " + std::string(siteHost) +
                               ". Check your connection and try again.",
                .buttons = {"OK"}};
    if (!*result)
        return {.message = "Quillmere is up to date",
                .informative = "You have the latest version (" + current + ").",
                .buttons = {"OK"}};
    const UpdateInfo& release = **result;
    return {.message = "Quillmere " + release.version + " is available",
            .informative = release.notes.value_or("A newer version is ready to download.") + "\n\nYou have " +
                           current + ".",
            .buttons = {"Download", "Later"}};
}

void checkNow(UpdateChecker& checker, QWidget* parent) {
    QPointer<UpdateChecker> guard(&checker);
    QPointer<QWidget> owner(parent);
    checker.fetchUpdate([guard, owner, hadParent = parent != nullptr](const UpdateChecker::Result& result) {
        // A parent that was given and has since gone drops the alert; hadParent tells that from a
        // call made without one.
        if (!guard || (hadParent && !owner)) return;
        const QString host = QUrl(QString::fromStdString(guard->siteBase())).host();
        const AlertText alert = alertFor(result, guard->currentVersion(), host.toStdString());
        const bool offersDownload = result && *result;
        const int chosen = runAlert(alert, owner);
        // Button 0 is "Download" only when a release was found, otherwise "OK". The checker may
        // have gone while the alert was open.
        if (!offersDownload || chosen != 0 || !guard) return;
        if (auto url = downloadLocation(**result, guard->siteBase())) QDesktopServices::openUrl(*url);
    });
}

} // namespace quillmere::UpdatePrompts
