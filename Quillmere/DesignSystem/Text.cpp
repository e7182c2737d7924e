/*
 * Turns text into what widgets show, and provides a label that follows the theme. The free
 * functions replace direction controls in incoming text and wrap tooltips so their content is not
 * read as markup. Label keeps up to three sources of colour, resolves them in currentColor and
 * writes the result into its palette, again on every theme change. In single-line mode it does its
 * own measuring and painting, shrinking the font before it elides.
 */
#include "DesignSystem/Text.h"

#include <QPainter>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/StatusStyle.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// All of these lie in the basic plane, so looking at one UTF-16 unit at a time is enough.
bool isDirectionControl(char16_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether the UTF-8 bytes may hold one: U+061C is D8 9C, the others E2 80 xx and E2 81 xx.
bool mayHoldDirectionControl(std::string_view text) {
    // Written as i + 1 < size() because size() - 1 would wrap round on empty text.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        // char may be signed, and then 0xD8 would never compare equal without the cast.
        const auto byte = static_cast<unsigned char>(text[i]), next = static_cast<unsigned char>(text[i + 1]);
        if ((byte == 0xD8 && next == 0x9C) || (byte == 0xE2 && (next == 0x80 || next == 0x81))) return true;
    }
    return false;
}

} // namespace

// The byte scan spares ordinary text the second loop. It may report too much but misses none: an
// en dash (E2 80 93) passes it, and the loop then leaves the dash alone. Each control is replaced
// one for one, so the length stays the same.
QString qs(std::string_view text) {
    QString shown = qdata(text);
    if (!mayHoldDirectionControl(text)) return shown;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (isDirectionControl(shown.at(i).unicode())) shown[i] = QChar::ReplacementCharacter;
    return shown;
}

// Empty text stays empty, so that no tooltip appears. Otherwise the paragraph makes Qt read rich
// text, the escaping shows "<b>" literally, and pre keeps spaces and line breaks.
QString plainToolTip(const QString& text) {
    return text.isEmpty() ? QString() : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

void setPlainToolTip(QWidget* widget, const QString& text) {
    widget->setToolTip(plainToolTip(text));
    // A screen reader falls back on the tooltip, markup and all; it hears the words instead,
    // unless the widget was given a description of its own.
    static constexpr const char* kFromToolTip = "quillmereToolTipDescription";
    const QString given = widget->accessibleDescription();
    // The property remembers the description last set here. After "A", a new tooltip "B" replaces
    // it, since description and property still agree; a description set elsewhere differs and is
    // kept.
    if (given.isEmpty() || given == widget->property(kFromToolTip).toString()) {
        Accessibility::setDescription(widget, text);
        widget->setProperty(kFromToolTip, text);
    }
}

Label::Label(const QString& text, const QFont& font, Foreground foreground, QWidget* parent)
    : QLabel(parent), foreground_(foreground) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
    applyColor();
    connect(&Theme::shared(), &Theme::changed, this, &Label::applyColor);
}

Label::Label(const QString& text, const QFont& font, Hue hue, QWidget* parent)
    : Label(text, font, Foreground::primary, parent) {
    setHue(hue);
}

// A fixed colour wins over a hue, and a hue over the foreground, so each setter clears what would
// outrank it.
void Label::setForeground(Foreground foreground) {
    foreground_ = foreground;
    hue_.reset();
    fixed_.reset();
    applyColor();
}

void Label::setHue(Hue hue) {
    hue_ = hue;
    fixed_.reset();
    applyColor();
}

// hue_ may stay, as currentColor looks at fixed_ first.
void Label::setColor(const QColor& color) {
    fixed_ = color;
    applyColor();
}

void Label::setSingleLine(bool singleLine, double minimumScale) {
    singleLine_ = singleLine;
    minimumScale_ = std::clamp(minimumScale, 0.1, 1.0);
    // Single line turns word wrap off; leaving the mode does not turn it back on.
    setWordWrap(!singleLine && wordWrap());
    updateGeometry();
    update();
}

void Label::setTextIfChanged(const QString& value) {
    if (text() != value) setText(value);
}

QColor foregroundColor(Foreground foreground) { return foregroundColor(foreground, Theme::shared().isDark()); }

QColor foregroundColor(Foreground foreground, bool dark) {
    switch (foreground) {
    case Foreground::secondary: return Theme::secondary(dark);
    case Foreground::tertiary: return Theme::tertiary(dark);
    case Foreground::primary: break;
    }
    return Theme::primary(dark);
}

Foreground figureForeground(const QString& value) {
    return StatusStyle::isUnavailable(ss(value)) ? Foreground::secondary : Foreground::primary;
}

QColor Label::currentColor() const {
    if (fixed_) return *fixed_;
    const bool dark = Theme::darkFor(this);
    if (hue_) return Theme::isLargeText(font()) ? Theme::figure(*hue_, dark) : Theme::text(*hue_, dark);
    return foregroundColor(foreground_, dark);
}

// WindowText is the role read both by QLabel's own painting and by paintEvent below.
void Label::applyColor() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, currentColor());
    setPalette(p);
}

QSize Label::sizeHint() const {
    if (!singleLine_) return QLabel::sizeHint();
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
}

// Room for two ellipses, so a layout may squeeze the label far below its text and leave paintEvent
// to shrink and elide.
QSize Label::minimumSizeHint() const {
    if (!singleLine_) return QLabel::minimumSizeHint();
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")) * 2, metrics.height()};
}

void Label::paintEvent(QPaintEvent* event) {
    if (!singleLine_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QFont f = font();
    const QRect area = contentsRect();
    int width = QFontMetrics(f).horizontalAdvance(text());
    if (width > area.width() && minimumScale_ < 1.0) {
        // At 13 px and a scale of 0.75 the floor is 9, so 12, 11, 10 and 9 are tried until the
        // text fits. A font sized in points reports -1, the loop does not run, and the text is
        // only elided.
        const int smallest = std::max(1, static_cast<int>(std::floor(font().pixelSize() * minimumScale_)));
        for (int px = f.pixelSize() - 1; px >= smallest && width > area.width(); --px) {
            f.setPixelSize(px);
            width = QFontMetrics(f).horizontalAdvance(text());
        }
    }
    painter.setFont(f);
    painter.setPen(palette().color(QPalette::WindowText));
    // Text that fits comes back unchanged.
    const QString shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

} // namespace quillmere

#include "moc_Text.cpp"
