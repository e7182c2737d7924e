#pragma once

#include <QColor>

#include "Features/Storage/Components/Swatch.h"

// A storage kind's colour (or any swatch) for painting, in the scheme asked for or the current one.
namespace quillmere {

QColor color(const Swatch& swatch, bool dark);
QColor color(StorageKind kind, bool dark);
QColor color(StorageKind kind);

// The colour a bar, a segment or a dot is drawn in: the swatch's shade that stands at 3:1 from
// every surface and from a bar's track (Theme::mark for a hue). The kinds' greys are shaded
// together, so they keep their order and their steps apart; a primary swatch is a track, drawn as
// it is. A label on a filled tile takes color() instead, with its own ink.
QColor mark(const Swatch& swatch, bool dark);
QColor mark(StorageKind kind, bool dark);

} // namespace quillmere
