#pragma once

#include <Qt>

// Item-data roles our table models add to Qt's. A row's data() answers them per column:
//   Qt::DisplayRole       the text, formatted by the presenter
//   Roles::sort           the raw value the proxy sorts by (a number, or text for text columns)
//   Roles::foreground     a Foreground (primary, secondary, tertiary) as int; absent: primary, and
//                         "Unavailable" muted
//   Roles::hue            a Hue as int, for text in a palette colour (a status word)
//   Qt::TextAlignmentRole as Qt's (figures right-aligned)
//   Qt::DecorationRole    a QIcon or QPixmap before the text (an application's icon)
//   Qt::ToolTipRole       plain text; the table escapes it
//   Roles::order          the row's place in the presenter's list (an integer): rows whose sort
//                         values are equal keep that order, either way round; absent: the order
//                         the rows came in
//   Roles::badge          a short text (a count) on a small capsule after the cell's text
namespace quillmere::Roles {
inline constexpr int sort = Qt::UserRole + 1; // raw value the proxy sorts by
inline constexpr int key = Qt::UserRole + 2;  // the row's identity
inline constexpr int foreground = Qt::UserRole + 3;
inline constexpr int hue = Qt::UserRole + 4;
inline constexpr int order = Qt::UserRole + 5;
inline constexpr int badge = Qt::UserRole + 6;
} // namespace quillmere::Roles
