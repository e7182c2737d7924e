#include "DesignSystem/AnchoredPopup.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {
constexpr int kBorder = 1;
}

// A translucent window's corners show black where no compositor blends them, and a shape mask
// cuts them jagged. Wayland always composites, so there the corners are translucent; elsewhere the
// popup is opaque and paints its corners from what the screen showed behind it, so they come out
// antialiased over it (or square, where the screen cannot be read).
AnchoredPopup::AnchoredPopup(QWidget* anchor) : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint), anchor_(anchor) {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) setAttribute(Qt::WA_TranslucentBackground);
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void AnchoredPopup::setContent(QWidget* content) {
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = content_ && (content_ == focused || content_->isAncestorOf(focused));
    if (content_) {
        content_->hide(); // out of the focus's way until it goes
        content_->deleteLater();
    }
    content_ = content;
    if (!content_) return;
    content_->setParent(this);
    content_->show();
    if (!isVisible()) return;
    open(); // the height may have changed
    if (hadFocus) takeFocus(); // the new content is read as the old was
}

// The content keeps its fixed width (else its preferred one); its height follows its wrapped text.
void AnchoredPopup::fit() {
    if (!content_) return;
    if (QLayout* layout = content_->layout()) layout->activate();
    const int w = content_->minimumWidth() > 0 ? content_->minimumWidth() : content_->sizeHint().width();
    const int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
    content_->setGeometry(kBorder, kBorder, w, h);
    setFixedSize(w + 2 * kBorder, h + 2 * kBorder);
}

void AnchoredPopup::open() {
    if (!anchor_) return;
    fit();
    const QRect anchor(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    QScreen* screen = anchor_->screen() ? anchor_->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.topLeft() - QPoint(2000, 2000), QSize(4000, 4000));
    const QWidget* window = anchor_->window();
    const QPoint at = place(anchor, size(), area, 6, window ? window->frameGeometry() : QRect());
    move(at);
    if (!isVisible()) {
        behind_ = QPixmap();
        if (screen && !testAttribute(Qt::WA_TranslucentBackground)) {
            const QPoint offset = at - screen->geometry().topLeft();
            behind_ = screen->grabWindow(0, offset.x(), offset.y(), width(), height());
        }
        fromKeyboard_ = anchor_->hasFocus();
        show();
        takeFocus();
    }
}

// A screen reader hears nothing of a popup the focus does not enter, as popups are no windows of
// the application to it. Opened from the keyboard, its first control takes the focus and shows its
// ring; opened with a click, or holding no control, the content takes it, heard as one element of
// all it says where it holds no control, and Tab goes on to the controls. Closing gives the focus
// back to the anchor.
void AnchoredPopup::takeFocus() {
    if (!content_) return setFocus(Qt::PopupFocusReason);
    QWidget* first = nullptr;
    for (QWidget* w = content_->nextInFocusChain(); !first && content_->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) first = w;
    if (first && fromKeyboard_) return first->setFocus(Qt::PopupFocusReason);
    if (!first) Accessibility::combine(content_, QAccessible::Dialog);
    content_->setFocus(Qt::PopupFocusReason);
}

void AnchoredPopup::toggle(const std::function<QWidget*()>& content) {
    if (isVisible()) {
        close();
        return;
    }
    if (justClosed()) return;
    setContent(content());
    open();
}

bool AnchoredPopup::justClosed() const { return closedAt_.isValid() && closedAt_.elapsed() < 250; }

QPoint AnchoredPopup::place(const QRect& anchor, const QSize& size, const QRect& screen, int gap, const QRect& window) {
    // Centred under the anchor, pushed back inside the window's sides (a popup as wide as the
    // window starts at its left) and the screen's edges.
    int x = anchor.left() + (anchor.width() - size.width()) / 2;
    const QRect sides = window.isValid() ? window.intersected(screen) : screen;
    const int inset = window.isValid() ? 8 : 0;
    x = std::clamp(x, sides.left() + inset, std::max(sides.left() + inset, sides.right() + 1 - inset - size.width()));
    int y = anchor.bottom() + 1 + gap;
    if (y + size.height() > screen.bottom() + 1 && anchor.top() - gap - size.height() >= screen.top())
        y = anchor.top() - gap - size.height();
    return {x, y};
}

void AnchoredPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::shared().isDark();
    const GlassShape shape = GlassShape::rounded(kRadius);
    const QColor backdrop = AmbientBackdrop::color(dark, Theme::shared().windowBackground());
    if (!testAttribute(Qt::WA_TranslucentBackground)) {
        if (behind_.size() == size() * behind_.devicePixelRatio()) painter.drawPixmap(0, 0, behind_);
        else painter.fillRect(rect(), backdrop);
    }
    painter.fillPath(shape.path(rect()), backdrop);
    Glass::paint(painter, rect(), shape, std::nullopt, false, dark);
    // A firmer edge than a card's: the popup floats over other content.
    painter.setPen(QPen(Theme::withAlpha(Theme::primary(dark), dark ? 0.22 : 0.16), 1));
    painter.drawPath(shape.path(rect(), 0.5));
}

void AnchoredPopup::hideEvent(QHideEvent* event) {
    closedAt_.start();
    QWidget::hideEvent(event);
    emit closed();
}

} // namespace quillmere

#include "moc_AnchoredPopup.cpp"
