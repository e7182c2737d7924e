#include "Features/Storage/Components/FileActions.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "App/FileManager.h"
#include "DesignSystem/Text.h"

namespace quillmere::FileActions {

void reveal(std::string_view path, const QDBusConnection& bus) { FileManager::reveal(qdata(path), bus); }

void open(std::string_view path) { QDesktopServices::openUrl(QUrl::fromLocalFile(qdata(path))); }

void copyPath(std::string_view path) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(qdata(path));
}

} // namespace quillmere::FileActions
