#include "Features/Storage/Components/FileIcon.h"

#include <QCache>
#include <QMimeDatabase>

#include "DesignSystem/Symbols.h"
#include "Storage/StorageKind.h"

namespace quillmere::FileIcon {

namespace {

// Enough for every extension of a large list; icons themselves are small handles.
constexpr int kCacheSize = 2000;

QCache<QString, QIcon>& cache() {
    static QCache<QString, QIcon> icons(kCacheSize);
    return icons;
}

uint64_t& lookupCount() {
    static uint64_t count = 0;
    return count;
}

QIcon themed(const QString& name) { return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : QIcon(); }

// The first type the name's globs give that the theme draws, by its own icon or its generic one.
QIcon forFileName(const QString& name) {
    static const QMimeDatabase mime;
    for (const QMimeType& type : mime.mimeTypesForFileName(name)) {
        if (QIcon icon = themed(type.iconName()); !icon.isNull()) return icon;
        // Qt derives "application-x-generic" for types that name no generic icon: that is no icon.
        if (type.genericIconName() == QLatin1String("application-x-generic")) continue;
        if (QIcon icon = themed(type.genericIconName()); !icon.isNull()) return icon;
    }
    return {};
}

QIcon fallback(bool isDirectory) {
    QIcon icon = themed(isDirectory ? QStringLiteral("folder") : QStringLiteral("text-x-generic"));
    // A machine without an icon theme still draws something.
    return icon.isNull() ? Symbols::icon(isDirectory ? "folder" : "doc", Qt::gray) : icon;
}

QIcon lookUp(std::string_view path, bool isDirectory, bool bundle) {
    ++lookupCount();
    Symbols::ensureIconTheme();
    const std::string extension = StorageKinds::lowerCased(StorageKinds::pathExtension(path));
    if (bundle) {
        // A bundle is shown by the type its name gives, else as what it is on disk.
        if (!extension.empty())
            if (QIcon icon = forFileName(QStringLiteral("x.") + QString::fromStdString(extension)); !icon.isNull())
                return icon;
        return fallback(isDirectory);
    }
    if (isDirectory) return fallback(true);
    if (!extension.empty())
        if (QIcon icon = forFileName(QStringLiteral("x.") + QString::fromStdString(extension)); !icon.isNull())
            return icon;
    return fallback(false);
}

} // namespace

std::string key(std::string_view path, bool isDirectory, bool isPackage) {
    const std::string extension = StorageKinds::lowerCased(StorageKinds::pathExtension(path));
    if (isPackage || extension == "app") return std::string(path);
    if (isDirectory) return "dir";
    return "ext:" + extension;
}

QIcon image(std::string_view path, bool isDirectory, bool isPackage) {
    const std::string k = key(path, isDirectory, isPackage);
    const QString cacheKey = QString::fromStdString(k);
    if (const QIcon* hit = cache().object(cacheKey)) return *hit;
    const bool bundle = isPackage || (k != "dir" && !k.starts_with("ext:"));
    QIcon icon = lookUp(path, isDirectory, bundle);
    cache().insert(cacheKey, new QIcon(icon));
    return icon;
}

uint64_t lookups() { return lookupCount(); }

void forget() { cache().clear(); }

} // namespace quillmere::FileIcon
