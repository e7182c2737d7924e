#include "Features/History/HistoryExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include "DesignSystem/Confirmer.h"
#include "DesignSystem/Text.h"
#include "Features/History/HistoryPresenter.h"

namespace quillmere::HistoryExport {

namespace {

QString& lastFolder() {
    static QString folder;
    return folder;
}

QString startFolder() {
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir()) return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

} // namespace

SavePanel savePanel(QWidget* parent) {
    // The dialogs run event loops of their own, in which the page may go.
    return [parent = QPointer<QWidget>(parent)](const QString& suggestedName, const QString& filter) -> std::optional<QString> {
        if (!parent) return std::nullopt;
        const QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("Export"),
                                                            QDir(startFolder()).filePath(suggestedName), filter);
        if (chosen.isEmpty()) return std::nullopt;
        lastFolder() = QFileInfo(chosen).absolutePath();
        return chosen;
    };
}

QString withExtension(const QString& path, const QString& extension) {
    const QString suffix = QLatin1Char('.') + extension;
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

std::optional<QString> destination(const SavePanel& panel, Confirmer& confirmer, const QString& suggestedName,
                                   const QString& filter, const QString& extension) {
    QString suggestion = suggestedName;
    for (;;) {
        const auto chosen = panel(suggestion, filter);
        if (!chosen) return std::nullopt;
        const QString path = withExtension(*chosen, extension);
        const QFileInfo file(path);
        if (path == *chosen || !file.exists()) return path;
        const auto request = HistoryPresenter::replaceRequest(ss(file.fileName()), ss(file.absoluteDir().dirName()));
        if (confirmer.confirm(request) == size_t{0}) return path;
        suggestion = path;
    }
}

std::optional<QString> write(const QString& path, const std::function<bool(QIODevice&)>& produce,
                             const QString& failure) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (!produce(file)) {
        const QString error = file.error() != QFileDevice::NoError ? file.errorString() : failure;
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

} // namespace quillmere::HistoryExport
