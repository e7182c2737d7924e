#include "Features/History/HistoryExport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include "DesignSystem/Confirmer.h"
#include "DesignSystem/FileDialogs.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Text.h"
#include "Features/History/HistoryPresenter.h"
#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileReplace.h"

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
        // The dialog would not ask about a dangling link, and asks about the name as typed, which
        // may lack its extension: destination() asks about what will be written instead.
        const auto chosen = FileDialogs::chooseSaveFile(parent, QStringLiteral("Export"), QDir(startFolder()).filePath(suggestedName),
                                                        filter, QFileDialog::DontConfirmOverwrite);
        FocusHandOff::afterDialog(parent);
        if (!chosen) return std::nullopt;
        lastFolder() = QFileInfo(*chosen).absolutePath();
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
        // A link is asked about as the file it stands for, since the write replaces it; a folder
        // cannot be replaced, and the write says so.
        if (!(file.exists() || file.isSymLink()) || (file.isDir() && !file.isSymLink())) return path;
        const auto request = HistoryPresenter::replaceRequest(ss(file.fileName()), ss(file.absoluteDir().dirName()));
        if (confirmer.confirm(request) == size_t{0}) return path;
        suggestion = path;
    }
}

std::optional<QString> write(const QString& path, const std::function<bool(QIODevice&)>& produce,
                             const QString& failure) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!produce(buffer)) return failure;
    buffer.close();
    if (const int error = FileReplace::write(QFile::encodeName(path).toStdString(),
                                             std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                             FileReplace::Access::asBefore))
        return qs(errorText(error));
    return std::nullopt;
}

} // namespace quillmere::HistoryExport
