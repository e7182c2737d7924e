#pragma once

#include <string_view>

#include <QDBusConnection>

// What every storage row, tile and toolbar does with an item itself, in one place: show it in the
// file manager, open it with its default application, copy its path. Paths travel as file URIs or
// D-Bus strings, never through a shell; results are not reported (there is nothing to retry).
namespace quillmere::FileActions {

// The file manager comes forward with the item selected (its folder, when none answers).
void reveal(std::string_view path, const QDBusConnection& bus = QDBusConnection::sessionBus());
// The item opens in its default application; a folder opens in the file manager.
void open(std::string_view path);
// The clipboard holds the path alone, as plain text.
void copyPath(std::string_view path);

} // namespace quillmere::FileActions
