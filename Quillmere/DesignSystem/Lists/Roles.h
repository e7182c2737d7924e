#pragma once

#include <Qt>

// Item-data roles our table models add to Qt's.
namespace quillmere::Roles {
inline constexpr int sort = Qt::UserRole + 1; // raw value the proxy sorts by
inline constexpr int key = Qt::UserRole + 2;  // the row's identity
} // namespace quillmere::Roles
