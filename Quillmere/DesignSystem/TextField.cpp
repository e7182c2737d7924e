#include "DesignSystem/TextField.h"

#include <QPainter>

#include "DesignSystem/Surface.h"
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
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::darkFor(this);
        // The accent edge shows where typing goes.
        const QPen edge = hasFocus() ? QPen(Theme::withAlpha(Theme::shared().color(Hues::accent), 0.7), 1)
                                     : QPen(Theme::withAlpha(Theme::primary(dark), 0.18), 1);
        WashPanel::paint(p, rect(), GlassShape::rounded(kRadius), 0.06, dark, edge);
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
