#include "App/UpdateBadge.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "App/UpdateChecker.h"

namespace quillmere {

namespace {

constexpr int kOuterX = 12, kOuterBottom = 8; // around the tinted row
constexpr int kInnerX = 12, kInnerY = 8;      // inside it
constexpr int kIconSize = 16;

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor blue(const QPalette& palette) { return isDark(palette) ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF); }

// A filled circle with a downward arrow cut out of it.
QPixmap downloadGlyph(const QColor& colour, qreal ratio) {
    QPixmap pixmap(QSize(kIconSize, kIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0.5, 0.5, kIconSize - 1, kIconSize - 1));
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    QPen stroke(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    const qreal c = kIconSize / 2.0;
    painter.drawLine(QPointF(c, 4.0), QPointF(c, 11.5));
    painter.drawPolyline(QPolygonF{QPointF(c - 3.5, 8.3), QPointF(c, 11.8), QPointF(c + 3.5, 8.3)});
    return pixmap;
}

} // namespace

UpdateBadge::UpdateBadge(UpdateChecker& checker, QWidget* parent) : QWidget(parent), checker_(checker) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kOuterX + kInnerX, kInnerY, kOuterX + kInnerX, kOuterBottom + kInnerY);
    row->setSpacing(8);

    icon_ = new QLabel(this);
    icon_->setFixedSize(kIconSize, kIconSize);

    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText); // the version comes from the manifest
    QFont medium = text_->font();
    medium.setPixelSize(12);
    medium.setWeight(QFont::Medium);
    text_->setFont(medium);
    text_->setMinimumWidth(0);
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // A tool button sizes to its text, as a link does; a push button keeps a wide minimum.
    get_ = new QToolButton(this);
    get_->setText(QStringLiteral("Get"));
    get_->setAutoRaise(true);
    get_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    get_->setCursor(Qt::PointingHandCursor);
    get_->setFocusPolicy(Qt::TabFocus);
    QFont semibold = get_->font();
    semibold.setPixelSize(12);
    semibold.setWeight(QFont::DemiBold);
    get_->setFont(semibold);
    connect(get_, &QToolButton::clicked, this, [this] {
        // Read again: a check may have changed the release since the row was drawn.
        if (auto url = checker_.availableDownload()) QDesktopServices::openUrl(*url);
    });

    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(get_, 0, Qt::AlignVCenter);

    connect(&checker_, &UpdateChecker::availableUpdateChanged, this, &UpdateBadge::refresh);
    applyColours();
    refresh();
}

void UpdateBadge::refresh() {
    const auto& update = checker_.availableUpdate();
    setVisible(update.has_value());
    if (!update) return;
    // A release whose download lies elsewhere (another host, plain http) is named but not offered:
    // a "Get" that does nothing would only puzzle.
    get_->setVisible(checker_.availableDownload().has_value());
    fullText_ = QStringLiteral("Update ") + QString::fromStdString(update->version) + QStringLiteral(" available");
    text_->setToolTip(fullText_.toHtmlEscaped());
    elide();
}

void UpdateBadge::elide() {
    text_->setText(text_->fontMetrics().elidedText(fullText_, Qt::ElideRight, std::max(0, text_->width())));
}

void UpdateBadge::applyColours() {
    const QColor accent = blue(palette());
    icon_->setPixmap(downloadGlyph(accent, devicePixelRatioF()));
    // A link-style button: flat, in the accent colour.
    QPalette link = get_->palette();
    link.setColor(QPalette::ButtonText, accent);
    get_->setPalette(link);
}

void UpdateBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = blue(palette());
    fill.setAlphaF(0.12);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(kOuterX, 0, -kOuterX, -kOuterBottom), 10, 10);
    painter.fillPath(shape, fill);
}

void UpdateBadge::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void UpdateBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

} // namespace quillmere
