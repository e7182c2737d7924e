#pragma once

#include <string>

#include <QString>

#include "DesignSystem/Text.h"
#include "DesignSystem/Tone.h"

class QLabel;
class QVBoxLayout;
class QWidget;

// Pieces the overview's two popups share.
namespace quillmere {

// A fixed-width column with 14 px padding, 10 px between items, opening with a heading.
QWidget* popupColumn(int width, const QString& heading);
// A symbol before a muted sentence that wraps.
QWidget* noteLine(const std::string& symbol, const QString& text, QWidget* parent);
// A row's symbol in a 20 px wide column, in a status colour.
QLabel* symbolColumn(const std::string& symbol, Hue hue, QWidget* parent);
// Lays out a popup row on `box`: 10 px padding, the symbol column, then a column for its texts,
// `spacing` apart, which is returned.
QVBoxLayout* popupRow(QWidget* box, const std::string& symbol, Hue hue, int spacing);
// A muted callout line that wraps.
Label* wrappingLine(const QString& text, QWidget* parent);
// A symbol of `size` px in a foreground colour that follows the scheme.
QLabel* symbolLabel(const std::string& symbol, Foreground foreground, int size, QWidget* parent);

} // namespace quillmere
