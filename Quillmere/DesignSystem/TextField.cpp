/*
 * Draws a rounded field behind a frameless QLineEdit and leaves the text, cursor and selection to
 * the base class. restyle() runs at construction and after each Theme change; it makes the
 * palette's base transparent, since an opaque one would cover the painted fill. The focus handlers
 * ask for a repaint because the edge depends on hasFocus().
 */
#include "DesignSystem/TextField.h"

#include <QPainter>

#include "DesignSystem/ControlEdge.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {
constexpr int kHeight = 26;
constexpr double kRadius = 6;
} // namespace

TextField::TextField(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setPlaceholderText(placeholder);
    if (!placeholder.isEmpty()) setAccessibleName(placeholder);
    setFont(Theme::systemFont(13));
    setFixedHeight(kHeight);
    setTextMargins(6, 0, 6, 0);
    connect(&Theme::shared(), &Theme::changed, this, &TextField::restyle);
    restyle();
}

// The width is QLineEdit's own; the height repeats the fixed one, so layouts and the widget agree.
QSize TextField::sizeHint() const { return {QLineEdit::sizeHint().width(), kHeight}; }
QSize TextField::minimumSizeHint() const { return {QLineEdit::minimumSizeHint().width(), kHeight}; }

void TextField::restyle() {
    const Theme& theme = Theme::shared();
    // The text stands on the border's wash: no fill of its own.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, theme.primary());
    p.setColor(QPalette::PlaceholderText, theme.secondary());
    setPalette(p);
    update();
}

void TextField::paintEvent(QPaintEvent* event) {
    {
        // The block ends this painter before the base class opens its own on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::darkFor(this);
        // A raised fill and a clear edge read as a field to type in, not a disabled box.
        p.fillPath(controlOutline(rect(), kRadius), isEnabled() ? Theme::raisedFill(dark) : Qt::transparent);
        strokeFieldEdge(p, rect(), kRadius, hasFocus(), dark);
    }
    QLineEdit::paintEvent(event);
}

void TextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    update();
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}

} // namespace quillmere

#include "moc_TextField.cpp"
