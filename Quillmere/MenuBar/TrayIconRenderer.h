#pragma once

#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>

#include "MenuBar/TrayFigures.h"

namespace quillmere::TrayIconRenderer {

inline constexpr double kHeight = 22;    // logical pixels, the height of every tray image
inline constexpr double kColumnGap = 9;
inline constexpr double kSymbolSize = 18; // the gauge inside its square

// Captions 7.5 px semibold above values 11.5 px medium with tabular digits.
QFont captionFont();
QFont valueFont();

// Each column as wide as its widest text (caption, value or sample), to the next whole pixel.
std::vector<double> columnWidths(const std::vector<TrayFigures::Column>& columns);
// The columns side by side with their gaps; never narrower than 1.
double width(const std::vector<TrayFigures::Column>& columns);

// The columns drawn as text, captions fainter than the figures, at `devicePixelRatio`.
QImage stacked(const std::vector<TrayFigures::Column>& columns, const QColor& foreground, qreal devicePixelRatio);
// The gauge symbol on a square of the tray's height.
QImage symbol(const QColor& foreground, qreal devicePixelRatio);
QImage render(const TrayFigures::Item& item, const QColor& foreground, qreal devicePixelRatio);

} // namespace quillmere::TrayIconRenderer
