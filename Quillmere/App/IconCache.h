#pragma once

#include <string>

#include <QIcon>

// Application icons by application key, made once per key and kept for the life of the process
// (an application updated meanwhile keeps the icon it had). Main thread only.
namespace quillmere::IconCache {

// A desktop entry's path gives its Icon= (a theme name or a file); "system" the system emblem;
// any other key the theme's icon for executables. A null icon only when the theme has none of
// these, so the caller draws its own stand-in.
QIcon icon(const std::string& key);

// Makes the cache the source of the design system's application icons.
void install();

} // namespace quillmere::IconCache
