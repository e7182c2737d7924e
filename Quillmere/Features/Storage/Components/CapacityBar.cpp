#include "Features/Storage/Components/CapacityBar.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/CapacityBarPresenter.h"
#include "Features/Storage/Components/KindColor.h"

namespace quillmere {

namespace P = CapacityBarPresenter;

CapacityBar::CapacityBar(int height, QWidget* parent) : CapacityBar({}, height, parent) {}

CapacityBar::CapacityBar(std::vector<CapacitySegment> segments, int height, QWidget* parent) : QWidget(parent) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(qs(P::kAccessibleName));
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    setSegments(std::move(segments));
}

void CapacityBar::setSegments(std::vector<CapacitySegment> segments) {
    if (segments == segments_ && !accessibleDescription().isNull()) return;
    segments_ = std::move(segments);
    Accessibility::setDescription(this, qs(P::spokenValue(segments_)));
    update();
}

QString CapacityBar::tooltipAt(const QPoint& point) const {
    for (const auto& placed : P::layout(segments_, width()))
        if (point.x() >= placed.x && point.x() < placed.x + placed.width)
            return qs(P::tooltip(segments_[placed.index]));
    return {};
}

QSize CapacityBar::sizeHint() const { return {200, height()}; }

QSize CapacityBar::minimumSizeHint() const { return {40, height()}; }

bool CapacityBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = tooltipAt(help->pos());
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text.toHtmlEscaped(), this);
        return true;
    }
    return QWidget::event(event);
}

void CapacityBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::darkFor(this);
    const double h = height();
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), h / 2, h / 2);
    p.setClipPath(pill);
    for (const auto& placed : P::layout(segments_, width())) {
        const CapacitySegment& segment = segments_[placed.index];
        const QRectF box(placed.x, 0, placed.width, h);
        p.fillRect(box, mark(segment.color, dark));
        if (!segment.hatched) continue;
        p.setPen(QPen(Theme::withAlpha(Qt::white, 0.45), 1));
        for (const auto& s : P::hatch(placed.width, h))
            p.drawLine(QPointF(box.x() + s.x1, s.y1), QPointF(box.x() + s.x2, s.y2));
    }
}

} // namespace quillmere

#include "moc_CapacityBar.cpp"
