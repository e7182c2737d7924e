/*
 * Measures and paints a push button on its own while leaving clicks and the pressed state to
 * QPushButton. One table of metrics per control size feeds the size hint, the painting and the
 * focus ring, so the three stay in step. Role, default state, hover and the pressed state decide
 * the colours at paint time, and setters ask for a new layout only where the width or height can
 * change. A separate accessible interface reports the title, the state and an attached menu, and
 * turns a reader's press into an ordinary click.
 */
#include "DesignSystem/Button.h"

#include <algorithm>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Focus/MenuFocus.h"
#include "DesignSystem/Focus/PressKeys.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kSymbolGap = 5;

// What one control size fixes, in pixels apart from the text style; padX is the padding on each
// side.
struct Metrics {
    int height;
    int padX;
    int symbol;
    double radius;
    TextStyle text;
};

Metrics metrics(Button::Size size) {
    switch (size) {
    case Button::Size::small: return {22, 10, 12, 6, TextStyle::callout};
    case Button::Size::large: return {32, 16, 15, 8, TextStyle::body};
    // Leaves the switch for the return below it, which also gives a result for a value outside the
    // enum.
    case Button::Size::regular: break;
    }
    return {28, 14, 14, 7, TextStyle::body};
}

// Heard by its title as shown: Qt's own reading drops an ampersand as if it marked a shortcut.
class ButtonAccessible : public AccessibleControl {
public:
    explicit ButtonAccessible(QPushButton* button) : AccessibleControl(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        // An accessible name set on purpose wins; the title is used only when there is none.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return button()->text();
        return AccessibleControl::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.pressed = button()->isDown();
        s.defaultButton = button()->isDefault();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        // The interface holds a plain QPushButton, so the cast finds out whether the widget can
        // have a popup menu. The expanded flag is read from the menu's visibility at each query
        // and cannot go stale.
        if (const auto* opens = qobject_cast<const Button*>(button()); opens && opens->popupMenu()) {
            s.hasPopup = true;
            s.expandable = true;
            s.expanded = opens->popupMenu()->isVisible();
        }
        return s;
    }

protected:
    // click() emits the same signals as a press with the mouse and does nothing on a disabled
    // button.
    void press() override { button()->click(); }

private:
    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
};

} // namespace

Button::Button(const QString& title, Role role, QWidget* parent) : QPushButton(title, parent), role_(role) {
    Accessibility::hearAs<Button, ButtonAccessible>();
    PressKeys::guardHeldKeys(); // a press may open a question or a menu
    MenuFocus::install();
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(metrics(size_).text, QFont::Medium));
    // In a dialog an auto-default button becomes the default one as it takes the focus, and
    // filled() asks isDefault(), so the fill would move along with the focus.
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A ring inside a fill of the brand would barely show; filled buttons wear theirs outside, a
    // pixel of the surface between the fill and the ring.
    const auto outline = [this]() -> std::optional<GlassShape> {
        // No outer outline for an unfilled button: paintEvent() draws its ring inside the edge.
        // Role and size are read at each call, so later changes are followed.
        if (!filled()) return std::nullopt;
        return GlassShape::rounded(metrics(size_).radius);
    };
    ringFocus(this, {.shapeWhenShown = outline, .outset = {3, 3, 3, 3}});
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void Button::setRole(Role role) {
    if (role == role_) return;
    role_ = role;
    // A link has hardly any padding, so its width differs: at the regular size 4 px in all instead
    // of 28.
    updateGeometry();
    update();
}

void Button::setControlSize(Size size) {
    if (size == size_) return;
    size_ = size;
    // sizeHint() measures with font(), so the new font has to be set before a layout asks for the
    // size again.
    setFont(Theme::font(metrics(size_).text, QFont::Medium));
    updateGeometry();
    update();
}

void Button::setSymbol(std::string symbol, bool trailingSymbol) {
    symbol_ = std::move(symbol);
    trailingSymbol_ = trailingSymbol;
    updateGeometry();
    update();
}

void Button::setOutlined(bool outlined) {
    outlined_ = outlined;
    update();
}

void Button::setMinimumButtonWidth(int width) {
    minimumWidth_ = width;
    updateGeometry();
}

int Button::controlHeight() const { return metrics(size_).height; }

// Being the default fills any button but a link, so a destructive default button gets the red fill
// and white text, while one that is not the default only has red text.
bool Button::filled() const { return role_ != Role::link && (role_ == Role::primary || isDefault()); }

QColor Button::fillColor() const {
    const bool dark = Theme::shared().isDark();
    if (role_ == Role::link) return Qt::transparent;
    if (filled()) {
        // Brand and red deep enough for white text in both schemes.
        QColor fill = role_ == Role::destructive ? Theme::destructiveFill() : Theme::brand();
        return hovered_ && isEnabled() ? fill.lighter(112) : fill;
    }
    // Hovering deepens the fill; the light scheme's is nearly opaque already, so it stops at opaque.
    QColor fill = Theme::controlFill(dark);
    // An alpha of 0.5 becomes 0.8, while 0.9 would become 1.44 and is held at 1, the highest
    // setAlphaF() accepts.
    if (hovered_ && isEnabled()) fill.setAlphaF(std::min(1.0f, fill.alphaF() * 1.6f));
    return fill;
}

// The test for a fill comes first, because a filled destructive button needs white on its red, not
// red text.
QColor Button::textColor() const {
    const bool dark = Theme::shared().isDark();
    if (filled()) return Qt::white;
    if (role_ == Role::destructive) return Theme::destructiveText(dark);
    if (role_ == Role::link) return Theme::text(Hues::accent, dark);
    return Theme::primary(dark);
}

QSize Button::sizeHint() const {
    const Metrics m = metrics(size_);
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text());
    // The gap counts only between a symbol and a title. Regular size with a 40 px title and a
    // symbol: 40 + 14 + 5 + 28 = 87.
    if (!symbol_.empty()) w += m.symbol + (text().isEmpty() ? 0 : kSymbolGap);
    w += role_ == Role::link ? 4 : 2 * m.padX;
    return {std::max(w, minimumWidth_), m.height};
}

QSize Button::minimumSizeHint() const { return sizeHint(); }

QMenu* Button::popupMenu() const { return popupMenu_; }

void Button::setPopupMenu(QMenu* menu) {
    popupMenu_ = menu;
    connect(this, &Button::clicked, menu, [this, menu] {
        // A menu set earlier keeps its connection, so the check lets only the current one open.
        // With the menu as context, the connection ends when the menu is destroyed.
        if (popupMenu_ == menu) menu->popup(mapToGlobal(QPoint(0, height())));
    });
    for (auto shown : {&QMenu::aboutToShow, &QMenu::aboutToHide})
        connect(menu, shown, this, [this] {
            QAccessible::State expanded;
            // In this event a set flag means that this part of the state changed, not that it is
            // now true; the new value comes from the accessible interface's state(). The same
            // event therefore serves opening and closing.
            expanded.expanded = true;
            QAccessibleStateChangeEvent event(this, expanded);
            QAccessible::updateAccessibility(&event);
        });
}

bool Button::event(QEvent* event) {
    // QAbstractButton takes "&" in a title for a shortcut mark ("Confirm & Move" would answer
    // Alt+Space); a title here is plain text.
    if (event->type() == QEvent::Shortcut) return true;
    return QPushButton::event(event);
}

void Button::keyPressEvent(QKeyEvent* event) {
    // Keys that returnPresses() does not take go on to Qt, whose handling includes the space bar.
    if (!PressKeys::returnPresses(this, event)) QPushButton::keyPressEvent(event);
}

void Button::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Metrics m = metrics(size_);
    const bool dark = Theme::shared().isDark();
    if (!isEnabled()) p.setOpacity(0.45);
    // Half a pixel in from each side, the 1 px outline falls on whole pixels and is not cut off at
    // the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, m.radius, m.radius);
    if (role_ != Role::link) {
        p.fillPath(shape, isDown() ? fillColor().darker(115) : fillColor());
        if (!filled())
            p.strokePath(shape, QPen(outlined_ ? Theme::controlEdge(dark)
                                               : Theme::withAlpha(Theme::primary(dark), dark ? 0.14 : 0.12), 1));
    }

    const QColor ink = textColor();
    const QFontMetrics fm(font());
    const int symbolW = symbol_.empty() ? 0 : m.symbol + (text().isEmpty() ? 0 : kSymbolGap);
    // What is left for the title once padding and symbol are taken off, never negative, so a
    // button squeezed below its hint shortens its title and keeps its symbol.
    const int room = std::max(0, width() - symbolW - (role_ == Role::link ? 0 : 2 * m.padX));
    const QString shown = fm.horizontalAdvance(text()) <= room ? text() : fm.elidedText(text(), Qt::ElideRight, room);
    const int textW = fm.horizontalAdvance(shown);
    // Centres symbol and title as one block: at a width of 120 with a 40 px title and 19 px for
    // symbol and gap, it starts at (120 - 59) / 2 = 30 and the title after a leading symbol at 49.
    int x = (width() - textW - symbolW) / 2;
    const auto drawSymbol = [&](int at) {
        const QPixmap pixmap = Symbols::pixmap(symbol_, ink, m.symbol, devicePixelRatioF());
        p.drawPixmap(QPoint(at, (rect().height() - m.symbol) / 2), pixmap);
    };
    if (!symbol_.empty() && !trailingSymbol_) {
        drawSymbol(x);
        x += symbolW;
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRect(x, 0, textW + 1, rect().height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    if (!symbol_.empty() && trailingSymbol_) drawSymbol(x + textW + kSymbolGap);

    // Only for focus that showsRing() accepted when it arrived; filled buttons are left out, as
    // theirs is the ring outside.
    if (hasFocus() && keyboardFocus_ && !filled()) {
        p.setOpacity(1);
        p.setPen(QPen(Theme::focusEdge(dark), 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath ring;
        // A pen 2 wide centred 1 px inside the edge covers just the outermost two pixels, so none
        // of the ring is clipped.
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m.radius - 0.5, m.radius - 0.5);
        p.drawPath(ring);
    }
}

void Button::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = showsRing(event->reason(), keyboardFocus_);
    QPushButton::focusInEvent(event);
}

void Button::enterEvent(QEnterEvent* event) {
    // fillColor() reads this flag, so each change of it needs the repaint asked for next.
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}

} // namespace quillmere

#include "moc_Button.cpp"
