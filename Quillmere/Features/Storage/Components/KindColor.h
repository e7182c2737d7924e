#pragma once

#include <QColor>

#include "Features/Storage/Components/Swatch.h"

// A storage kind's colour (or any swatch) for painting, in the scheme asked for or the current one.
namespace quillmere {

QColor color(const Swatch& swatch, bool dark);
QColor color(StorageKind kind, bool dark);
QColor color(StorageKind kind);

} // namespace quillmere
