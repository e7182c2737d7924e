#include "Features/History/HistoryExport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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
    return [parent](const QString& suggestedName, const QString& filter) -> std::optional<QString> {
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
