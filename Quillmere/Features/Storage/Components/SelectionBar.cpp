/*
 * Floats a bar over the bottom of its host with the selection's count and size, a deselect button
 * and a destructive action. The host sets the contents with setSelection() and the presence with
 * setPresent(), which are independent of each other. Presence is a number from 0 to 1 in shown_:
 * the animation feeds it to setShown(), which derives opacity, visibility and, through place(),
 * position. The widget is larger than the visible bar by kPad on all sides so that its painted
 * shadow fits.
 */
#include "Features/Storage/Components/SelectionBar.h"

#include <cmath>

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace P = SelectionBarPresenter;

namespace {

constexpr int kSideMargin = 20;   // from the host's sides
constexpr int kBottomMargin = 12; // from the host's bottom
constexpr int kRadius = 14;
constexpr int kBlur = 12;
constexpr int kShadowDrop = 4;
constexpr int kPad = kBlur + kShadowDrop; // room around the bar for its shadow
constexpr int kDuration = 220;            // ms

// Three box blurs of the alpha channel approach a Gaussian of about `radius`.
void blurAlpha(QImage& image, int radius) {
    const int w = image.width(), h = image.height();
    // Each pass averages a window of 2r + 1 pixels: radius 12 gives r = 4 and a window of 9.
    const int r = std::max(1, radius / 3);
    std::vector<int> line(static_cast<size_t>(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int outer = horizontal ? h : w, inner = horizontal ? w : h;
            for (int a = 0; a < outer; ++a) {
                const auto at = [&](int b) -> QRgb& {
                    // Swaps the indices so that one loop serves both directions: a is the row and
                    // b the column when horizontal, the reverse when vertical.
                    return reinterpret_cast<QRgb*>(image.scanLine(horizontal ? a : b))[horizontal ? b : a];
                };
                // The alphas are copied first because the loop below overwrites the pixels while
                // later averages still need the old values.
                for (int b = 0; b < inner; ++b) line[static_cast<size_t>(b)] = qAlpha(at(b));
                int sum = 0;
                // Sums the window around pixel 0. Positions outside the image count as 0 while the
                // divisor stays the same, so alpha falls off towards the edges.
                for (int b = -r; b <= r; ++b) sum += b >= 0 && b < inner ? line[static_cast<size_t>(b)] : 0;
                for (int b = 0; b < inner; ++b) {
                    const int alpha = sum / (2 * r + 1);
                    at(b) = qRgba(0, 0, 0, alpha);
                    // Moves the window on by one without summing it again: with r = 4, going from
                    // b = 10 to 11 drops pixel 6 and adds pixel 15.
                    const int drop = b - r, add = b + r + 1;
                    if (drop >= 0) sum -= line[static_cast<size_t>(drop)];
                    if (add < inner) sum += line[static_cast<size_t>(add)];
                }
            }
        }
    }
}

} // namespace

SelectionBar::SelectionBar(const QString& actionTitle, QWidget* host) : QWidget(host) {
    Q_ASSERT(host);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPad + 16, kPad + 10, kPad + 16, kPad + 10);
    row->setSpacing(12);
    count_ = new Label(QString(), Theme::font(TextStyle::body, QFont::DemiBold), Foreground::primary, this);
    size_ = new Label(QString(), Theme::font(TextStyle::body), Foreground::secondary, this);
    row->addWidget(count_, 0, Qt::AlignVCenter);
    row->addWidget(size_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    deselect_ = new Button(qs(P::kDeselect), Button::Role::secondary, this);
    action_ = new Button(actionTitle, Button::Role::destructive, this);
    action_->setSymbol(std::string(P::kActionSymbol));
    action_->setDefault(true); // filled red: the list's one prominent action
    row->addWidget(deselect_, 0, Qt::AlignVCenter);
    row->addWidget(action_, 0, Qt::AlignVCenter);
    connect(deselect_, &Button::clicked, this, &SelectionBar::clearChosen);
    connect(action_, &Button::clicked, this, &SelectionBar::actionChosen);

    slide_ = new QVariantAnimation(this);
    slide_->setDuration(kDuration);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setShown(v.toDouble()); });
    // Lands on the exact end value, where setShown() removes the opacity effect and hides a bar
    // that has left.
    connect(slide_, &QVariantAnimation::finished, this, [this] { setShown(present_ ? 1 : 0); });
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        // The next paint finds the empty image's size differs from its own and renders the shadow
        // again.
        shadow_ = QImage();
        update();
    });

    view_ = P::present(0, 0, ss(actionTitle));
    apply();
    // The bar is placed by hand rather than by a layout, so it watches the host to follow its
    // size.
    host->installEventFilter(this);
    hide();
}

void SelectionBar::setSelection(int64_t count, uint64_t bytes) {
    // The title is carried over from the current view, so a title set by setActionTitle() survives
    // changes of selection.
    auto view = P::present(count, bytes, view_.actionTitle);
    if (view == view_) return;
    view_ = std::move(view);
    apply();
}

void SelectionBar::setActionTitle(const QString& title) {
    view_.actionTitle = ss(title);
    apply();
}

void SelectionBar::apply() {
    count_->setTextIfChanged(qs(view_.count));
    size_->setTextIfChanged(qs(view_.size));
    action_->setText(qs(view_.actionTitle));
    Accessibility::setName(action_, qs(view_.actionTitle));
    Accessibility::setName(this, qs(view_.count + ", " + view_.size));
}

bool SelectionBar::isAnimating() const { return slide_->state() == QAbstractAnimation::Running; }

// The space a list needs below its rows to clear the bar: the hint without its shadow padding, the
// bottom margin and 8 px more. A hint of 80 gives 80 - 32 + 12 + 8 = 68.
int SelectionBar::reservedHeight() const { return sizeHint().height() - 2 * kPad + kBottomMargin + 8; }

QRect SelectionBar::barGeometry() const { return geometry().adjusted(kPad, kPad, -kPad, -kPad); }

void SelectionBar::setPresent(bool present, bool animated) {
    // Visibility is compared too, so a bar whose flag is right but which is not on screen is still
    // brought into line.
    if (present == present_ && !isAnimating() && isVisible() == present) return;
    present_ = present;
    slide_->stop();
    // With the host not visible there is nobody to see a slide, so the end state is set at once.
    if (!animated || Theme::shared().reduceMotion() || !parentWidget()->isVisible()) {
        setShown(present ? 1 : 0);
        return;
    }
    show();
    raise();
    slide_->setStartValue(shown_);
    slide_->setEndValue(present ? 1.0 : 0.0);
    // A slide reversed midway takes time in proportion to what is left: from 0.25 to 1 it is 220 *
    // 0.75 + 1 = 166 ms. The 1 keeps the duration above 0 when there is no distance to cover.
    slide_->setDuration(static_cast<int>(kDuration * std::abs((present ? 1.0 : 0.0) - shown_)) + 1);
    slide_->start();
}

void SelectionBar::setShown(double shown) {
    shown_ = std::clamp(shown, 0.0, 1.0);
    const bool settled = shown_ == 1.0 || shown_ == 0.0;
    if (settled) {
        // The effect renders the bar through an offscreen pass; not needed at rest.
        if (fade_) {
            // Setting another effect makes Qt delete the installed one, so the pointer must be
            // cleared with it.
            setGraphicsEffect(nullptr);
            fade_ = nullptr;
        }
    } else {
        if (!fade_) {
            fade_ = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(fade_);
        }
        fade_->setOpacity(shown_);
    }
    // At exactly 0 the bar is hidden, so it takes no clicks from the rows below.
    setVisible(shown_ > 0);
    if (shown_ > 0) raise();
    place();
}

void SelectionBar::place() {
    QWidget* host = parentWidget();
    const int height = sizeHint().height();
    const int barBottom = host->height() - kBottomMargin;
    // At shown_ = 0 the travel cancels the other terms and puts the widget's top at the host's
    // bottom edge, shadow included. With a height of 80 it is 80 - 16 + 12 = 76 px; at 1 it is 0.
    const int travel = static_cast<int>(std::lround((1 - shown_) * (height - kPad + kBottomMargin)));
    // The widget starts at 20 - 16 = 4 px so that the visible bar inside it starts at 20. The
    // width is kept from going negative in a narrow host.
    setGeometry(kSideMargin - kPad, barBottom + kPad - height + travel, std::max(0, host->width() - 2 * (kSideMargin - kPad)), height);
}

bool SelectionBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void SelectionBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::shared().isDark();
    const QRectF bar = QRectF(rect()).adjusted(kPad, kPad, -kPad, -kPad);
    const qreal dpr = devicePixelRatioF();
    // The shadow is cached in device pixels, so a resize or a move to a screen of another scale
    // rebuilds it while a slide reuses it.
    if (shadow_.size() != size() * dpr) {
        shadow_ = QImage(size() * dpr, QImage::Format_ARGB32);
        shadow_.fill(Qt::transparent);
        {
            QPainter s(&shadow_);
            s.setRenderHint(QPainter::Antialiasing);
            s.scale(dpr, dpr);
            QPainterPath shape;
            shape.addRoundedRect(bar.translated(0, kShadowDrop), kRadius, kRadius);
            s.fillPath(shape, QColor(0, 0, 0, static_cast<int>(255 * 0.18)));
        }
        // The image is in device pixels, so the radius is scaled too: 12 becomes 24 at a ratio of
        // 2, and the shadow looks equally wide.
        blurAlpha(shadow_, static_cast<int>(kBlur * dpr));
        // Set after the drawing above, which scales its painter itself; set earlier, the ratio
        // would be applied twice.
        shadow_.setDevicePixelRatio(dpr);
    }
    p.drawImage(QPointF(0, 0), shadow_);
    QPainterPath shape;
    shape.addRoundedRect(bar, kRadius, kRadius);
    // A regular material: the window colour, nearly opaque, so rows behind it barely show.
    p.fillPath(shape, Theme::withAlpha(Theme::windowColor(dark), 0.94));
    p.fillPath(shape, Theme::withAlpha(Qt::white, dark ? 0.06 : 0.5));
    QPainterPath edge;
    // Insetting by half of the 0.5 px pen keeps the whole stroke inside the bar's outline.
    edge.addRoundedRect(bar.adjusted(0.25, 0.25, -0.25, -0.25), kRadius, kRadius);
    p.strokePath(edge, QPen(Theme::withAlpha(Theme::primary(dark), 0.1), 0.5));
}

} // namespace quillmere

#include "moc_SelectionBar.cpp"
