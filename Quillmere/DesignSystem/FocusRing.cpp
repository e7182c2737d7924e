#include "DesignSystem/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr double kRadius = 6;

// Drawn over the viewport and its children, which would hide a ring painted by the area itself.
class AreaRing : public QWidget {
public:
    explicit AreaRing(QAbstractScrollArea* area) : QWidget(area), area_(area) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (isKeyboardReason(static_cast<QFocusEvent*>(event)->reason())) {
                setGeometry(area_->rect());
                raise();
                show();
            }
            break;
        case QEvent::FocusOut: hide(); break;
        case QEvent::Resize: setGeometry(area_->rect()); break;
        default: break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::focusEdge(Theme::darkFor(this)), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius, kRadius);
    }

private:
    QAbstractScrollArea* area_;
};

constexpr int kOutside = 3; // a pixel of the surface, then the ring's two

class OutsideRing : public QWidget {
public:
    explicit OutsideRing(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void setRadius(double radius) { radius_ = radius; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::focusEdge(Theme::darkFor(this)), 2));
        p.setBrush(Qt::NoBrush);
        const double r = radius_ + kOutside - 1;
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
    }

private:
    double radius_ = 0;
};

// Lives on the control. The ring goes on the nearest ancestor with room for it (a button that
// fills its own slot would have the ring cut away) and follows the control as it or any widget
// between them moves.
class OutsideRingKeeper : public QObject {
public:
    OutsideRingKeeper(QWidget* control, std::function<std::optional<double>()> cornerRadius)
        : QObject(control), control_(control), cornerRadius_(std::move(cornerRadius)) {
        control->installEventFilter(this);
    }
    ~OutsideRingKeeper() override { delete ring_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched != control_ || !isKeyboardReason(static_cast<QFocusEvent*>(event)->reason())) break;
            if (const auto radius = cornerRadius_()) show(*radius);
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (watched == control_ && ring_) ring_->hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (ring_ && ring_->isVisible()) follow();
            break;
        default: break;
        }
        return false;
    }

private:
    QRect ringRect(const QWidget* host) const {
        return QRect(control_->mapTo(host, QPoint(0, 0)), control_->size()).adjusted(-kOutside, -kOutside, kOutside, kOutside);
    }

    void show(double radius) {
        QWidget* host = control_->parentWidget();
        while (host && !host->isWindow() && !host->rect().contains(ringRect(host))) host = host->parentWidget();
        if (!host) return;
        if (ring_ && ring_->parentWidget() != host) delete ring_.data();
        if (!ring_) {
            ring_ = new OutsideRing(host);
            for (QWidget* w = control_->parentWidget(); w && w != host; w = w->parentWidget()) w->installEventFilter(this);
        }
        ring_->setRadius(radius);
        follow();
        ring_->raise();
        ring_->show();
    }

    void follow() { ring_->setGeometry(ringRect(ring_->parentWidget())); }

    QWidget* control_;
    std::function<std::optional<double>()> cornerRadius_;
    QPointer<OutsideRing> ring_;
};

} // namespace

void ringOutside(QWidget* control, std::function<std::optional<double>()> cornerRadius) {
    new OutsideRingKeeper(control, std::move(cornerRadius));
}

void ringKeyboardFocus(QAbstractScrollArea* area) { new AreaRing(area); }

void keepFocusInView(QScrollArea* area, int margin) {
    QObject::connect(qApp, &QApplication::focusChanged, area, [area, margin](QWidget*, QWidget* now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now)) area->ensureWidgetVisible(now, margin, margin);
    });
}

} // namespace quillmere
