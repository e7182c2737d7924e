#include "App/UpdateBadge.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "App/UpdateChecker.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int kOuterX = 12, kOuterBottom = 8; // around the tinted row
constexpr int kInnerX = 12, kInnerY = 8;      // inside it
constexpr int kIconSize = 16;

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
    row->setContentsMargins(kOuterX + kInnerX, kInnerY, kOuterX + kInnerX - 4, kOuterBottom + kInnerY);
    row->setSpacing(8);

    icon_ = new QLabel(this);
    icon_->setFixedSize(kIconSize, kIconSize);

    // The version comes from the manifest: plain text, wrapped at its spaces only.
    text_ = new Label(QString(), Theme::systemFont(12, QFont::Medium), Foreground::primary, this);
    text_->setWordWrap(true);
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);

    get_ = new Button(QStringLiteral("Get"), Button::Role::link, this);
    get_->setControlSize(Button::Size::small);
    get_->setFont(Theme::systemFont(12, QFont::DemiBold));
    get_->setFocusPolicy(Qt::TabFocus);
    connect(get_, &Button::clicked, this, [this] {
        // Read again: a check may have changed the release since the row was drawn.
        if (auto url = checker_.availableDownload()) QDesktopServices::openUrl(*url);
    });

    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(get_, 0, Qt::AlignVCenter);

    connect(&checker_, &UpdateChecker::availableUpdateChanged, this, &UpdateBadge::refresh);
    connect(&Theme::shared(), &Theme::changed, this, &UpdateBadge::applyColours);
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
    const QString text = QStringLiteral("Update ") + qs(update->version) + QStringLiteral(" available");
    text_->setTextIfChanged(text);
    Accessibility::setName(this, text);
    updateGeometry();
}

void UpdateBadge::applyColours() {
    icon_->setPixmap(downloadGlyph(Theme::shared().figure(Hue::blue), devicePixelRatioF()));
    update();
}

void UpdateBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(kOuterX, 0, -kOuterX, -kOuterBottom), 10, 10);
    painter.fillPath(shape, Theme::withAlpha(Theme::shared().color(Hue::blue), 0.12));
}

} // namespace quillmere

#include "moc_UpdateBadge.cpp"
