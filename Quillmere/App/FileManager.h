#pragma once

#include <QDBusConnection>

class QString;

// Showing the user's own files in their file manager.
namespace quillmere::FileManager {

// Opens the file manager with the item selected (the freedesktop FileManager1 service, started
// on demand). Without such a service, or for an item that no longer exists, opens its folder.
// Never waits on the bus.
void reveal(const QString& path, const QDBusConnection& bus = QDBusConnection::sessionBus());

} // namespace quillmere::FileManager
