#pragma once

#include <QColor>

#include "Features/Storage/Components/Swatch.h"

// A storage kind's colour (or any swatch) for painting, in the scheme asked for or the current one.
namespace quillmere {

QColor color(const Swatch& swatch, bool dark);
QColor color(StorageKind kind, bool dark);
QColor color(StorageKind kind);

// The colour a bar, a segment or a dot is drawn in. A palette hue takes its deeper shade for marks
// (Theme::mark), as in every chart; a named swatch (a storage kind) and a fixed grey are drawn as
// they are, so the kinds keep the colours they are known by; a primary swatch is a track.
QColor mark(const Swatch& swatch, bool dark);

} // namespace quillmere
