/*
 * Builds the widgets that popups are put together from: a column with a heading, then notes or
 * rows of a symbol beside text. The symbols are made through themedSymbol(), which takes a
 * function for the colour instead of a fixed colour, so the current theme is consulted whenever it
 * is called. Apart from popupColumn(), the functions that create widgets give them the parent
 * passed in, and adding them to a layout is left to the caller.
 */
#include "Features/Overview/PopupParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// A symbol at the top of a column `width` px wide.
QLabel* themedSymbol(const std::string& symbol, std::function<QColor()> color, int size, int width, QWidget* parent) {
    auto* label = Symbols::themedLabel(symbol, std::move(color), size, parent);
    label->setFixedWidth(width);
    // Top alignment keeps the symbol beside the first line when the text next to it wraps.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

// The view has no parent, so the caller must hand it to an owner. Its layout must stay a
// QVBoxLayout, because StatusPill::detailView() casts it to that type to add its items.
QWidget* popupColumn(int width, const QString& heading) {
    auto* view = new QWidget();
    view->setFixedWidth(width);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(new Label(heading, Theme::font(TextStyle::headline), Foreground::primary, view));
    return view;
}

QWidget* noteLine(const std::string& symbol, const QString& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(themedSymbol(symbol, [] { return Theme::shared().secondary(); }, 14, 16, box), 0, Qt::AlignTop);
    // The stretch gives the text the width that the symbol leaves, and the wrapping follows from
    // that width.
    row->addWidget(wrappingLine(text, box), 1);
    return box;
}

QLabel* symbolColumn(const std::string& symbol, Hue hue, QWidget* parent) {
    // The hue is captured by value because the function may be called after this one has returned.
    return themedSymbol(symbol, [hue] { return Theme::shared().figure(hue); }, 16, 20, parent);
}

QVBoxLayout* popupRow(QWidget* box, const std::string& symbol, Hue hue, int spacing) {
    // Installs itself as the box's layout, so the box must not have one already.
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(10);
    line->addWidget(symbolColumn(symbol, hue, box), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout();
    text->setSpacing(spacing);
    // From here the row's layout owns the text column, so the caller fills the returned pointer
    // but must not delete it.
    line->addLayout(text, 1);
    return text;
}

Label* wrappingLine(const QString& text, QWidget* parent) {
    auto* label = new Label(text, Theme::font(TextStyle::callout), Foreground::secondary, parent);
    label->setWordWrap(true);
    return label;
}

QLabel* symbolLabel(const std::string& symbol, Foreground foreground, int size, QWidget* parent) {
    auto* label = themedSymbol(symbol, [foreground] { return foregroundColor(foreground); }, size, size, parent);
    label->setFixedHeight(size);
    // Replaces the top alignment set by themedSymbol(), as this symbol sits centred in a square of
    // its own.
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace quillmere
