/*
 * Looks up the icon for a key the first time it is asked for and answers later requests from a
 * map, which the design system's icon source shares.
 */
#include "App/IconCache.h"

#include <unordered_map>

#include <QFileInfo>

#include "DesignSystem/AppIcon.h"
#include "Platform/Linux/DesktopEntries.h"

namespace quillmere::IconCache {

namespace {

QIcon make(const std::string& key) {
    if (key.starts_with('/')) {
        if (const auto entry = DesktopEntryFile::read(key); entry && entry->icon && !entry->icon->empty()) {
            const QString name = QString::fromStdString(*entry->icon);
            if (name.startsWith(QLatin1Char('/'))) {
                // A QIcon made from a missing file is not null, so the file is tested first;
                // without one the key gets the executables' icon.
                if (QFileInfo(name).isFile()) return QIcon(name);
            } else if (QIcon::hasThemeIcon(name)) {
                return QIcon::fromTheme(name);
            }
        }
    } else if (key == "system") {
        return QIcon::fromTheme(QStringLiteral("emblem-system-symbolic"));
    }
    return QIcon::fromTheme(QStringLiteral("application-x-executable"));
}

} // namespace

QIcon icon(const std::string& key) {
    static std::unordered_map<std::string, QIcon> cache;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // A null icon is stored too, so no key is resolved twice.
    return cache.emplace(key, make(key)).first->second;
}

void install() { AppIcon::setSource([](const std::string& key) { return icon(key); }); }

} // namespace quillmere::IconCache
