#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QIcon>

// The icon of an item in a storage list, from the icon theme, looked up once per kind of item:
// every plain folder shares one entry, every file of one extension shares one, and only bundles
// (a package, or a name ending in ".app") are looked up by their own path. Types come from the
// name alone (the shared MIME database's globs), never from reading the file.
//
//   const QIcon icon = FileIcon::image(row.path, row.isDirectory, row.isPackage);
//   painter.drawPixmap(target, icon.pixmap(QSize(26, 26), dpr));
//
// Main thread only (the theme lookup is); the cache may drop entries, which are then looked up
// again.
namespace quillmere::FileIcon {

// The cache key: the path for a bundle, "dir" for a folder, "ext:" + the lower-cased extension.
std::string key(std::string_view path, bool isDirectory, bool isPackage);

// Never null: "folder" for folders, "text-x-generic" for a type without an icon.
QIcon image(std::string_view path, bool isDirectory, bool isPackage);

// How many times the theme has been asked so far (each cache miss asks once).
uint64_t lookups();
// Drops every cached icon, as the cache does on its own when it is full.
void forget();

} // namespace quillmere::FileIcon
