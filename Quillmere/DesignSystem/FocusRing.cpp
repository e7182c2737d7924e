#include "DesignSystem/FocusRing.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

class RingLayer final : public QWidget {
public:
    explicit RingLayer(QWidget* host) : QWidget(host) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    void setOutline(GlassShape shape, int grow) {
        shape_ = shape;
        grow_ = grow;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::focusEdge(Theme::darkFor(this)), 2));
        p.setBrush(Qt::NoBrush);
        // The pen's middle runs a pixel inside the ring's outer edge.
        const QRectF line = QRectF(rect()).adjusted(1, 1, -1, -1);
        const double round = std::min(line.width(), line.height()) / 2;
        const double radius = shape_.capsule ? round : std::clamp(shape_.radius + grow_ - 1, 0.0, round);
        p.drawRoundedRect(line, radius, radius);
    }

private:
    GlassShape shape_;
    int grow_ = 0;
};

// Lives on the target and makes the layer in the host when the ring first shows (a control may
// be made before it has a parent).
class RingKeeper final : public QObject {
public:
    RingKeeper(QWidget* target, FocusRing ring) : QObject(target), target_(target), ring_(std::move(ring)) {
        if (!ring_.holder) ring_.holder = target;
        target->installEventFilter(this);
        if (ring_.holder != target) ring_.holder->installEventFilter(this);
    }
    ~RingKeeper() override { delete layer_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched != ring_.holder) break;
            keyboard_ = showsRing(static_cast<QFocusEvent*>(event)->reason(), keyboard_);
            if (ring_.anyReason || keyboard_) show();
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (watched == ring_.holder && layer_) layer_->hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // Also while the host is still hidden (the screen the target is on shows after the
            // focus came): the ring shows with it where the target stands by then.
            if (layer_ && !layer_->isHidden() && !place()) layer_->hide();
            break;
        default: break;
        }
        return false;
    }

private:
    QRect ringRect(const QWidget* host) const {
        return QRect(target_->mapTo(host, QPoint(0, 0)), target_->size()).marginsAdded(ring_.outset);
    }

    QWidget* hostNow() const {
        if (ring_.host) return ring_.host == target_ || ring_.host->isAncestorOf(target_) ? ring_.host : nullptr;
        if (ring_.outset.isNull()) return target_;
        QWidget* host = target_->parentWidget();
        while (host && !host->isWindow() && !host->rect().contains(ringRect(host))) host = host->parentWidget();
        return host;
    }

    bool place() {
        QWidget* host = hostNow();
        if (!host) return false;
        if (!layer_) {
            layer_ = new RingLayer(host);
        } else if (layer_->parentWidget() != host) {
            const bool shown = layer_->isVisible();
            layer_->setParent(host); // which hides it
            layer_->raise();
            layer_->setVisible(shown);
        }
        if (host != followed_) {
            // The target moves in the host when any widget between them moves.
            for (QWidget* w = target_->parentWidget(); w && w != host; w = w->parentWidget())
                w->installEventFilter(this);
            followed_ = host;
        }
        layer_->setGeometry(ringRect(host));
        return true;
    }

    void show() {
        const std::optional<GlassShape> shape = ring_.shapeWhenShown ? ring_.shapeWhenShown() : ring_.shape;
        if (!shape || !place()) return;
        const QMargins& o = ring_.outset;
        layer_->setOutline(*shape, std::max(0, std::min({o.left(), o.top(), o.right(), o.bottom()})));
        layer_->raise(); // over whatever was added since
        layer_->show();
        layer_->update();
    }

    QWidget* target_;
    FocusRing ring_;
    QPointer<RingLayer> layer_;
    QPointer<QWidget> followed_;
    bool keyboard_ = false; // whether the focus last came from the keyboard
};

} // namespace

void ringFocus(QWidget* target, FocusRing ring) { new RingKeeper(target, std::move(ring)); }

void scrollStop(QScrollArea* area, const QString& name, int margin) {
    area->setAccessibleName(name);
    ringFocus(area);
    keepFocusInView(area, margin);
    QScrollBar* bar = area->verticalScrollBar();
    // A click still focuses it, and it keeps its place in the Tab order, which Qt sets only
    // between widgets that take some focus.
    const auto follow = [area, bar] { area->setFocusPolicy(bar->maximum() > bar->minimum() ? Qt::StrongFocus : Qt::ClickFocus); };
    QObject::connect(bar, &QScrollBar::rangeChanged, area, follow);
    follow();
}

namespace {

// Qt brings into view only what a widget calls its cursor: a list's current row, or with none a
// point at its top edge, so a table taller than what is left below it took the focus with all but
// its first pixels under the area's edge. The widget shows whole where it fits, else from its top,
// or from its current row when that lies lower.
void showWhole(QScrollArea* area, QWidget* widget, int margin) {
    QWidget* content = area->widget();
    QRect wanted(widget->mapTo(content, QPoint()), widget->size());
    const int room = area->viewport()->height() - 2 * margin;
    if (wanted.height() > room) {
        wanted.setHeight(room);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(widget); view && view->currentIndex().isValid()) {
            const QRect row = view->visualRect(view->currentIndex()).translated(view->viewport()->mapTo(content, QPoint()));
            if (row.bottom() > wanted.bottom()) wanted.moveBottom(row.bottom());
        }
    }
    QScrollBar* bar = area->verticalScrollBar();
    const int top = bar->value();
    const int bottom = top + area->viewport()->height();
    if (wanted.top() - margin < top) bar->setValue(wanted.top() - margin);
    else if (wanted.bottom() + margin >= bottom) bar->setValue(wanted.bottom() + margin + 1 - area->viewport()->height());
}

} // namespace

void keepFocusInView(QScrollArea* area, int margin) {
    QObject::connect(qApp, &QApplication::focusChanged, area, [area, margin](QWidget*, QWidget* now) {
        if (!now || !area->widget() || !area->widget()->isAncestorOf(now)) return;
        area->ensureWidgetVisible(now, margin, margin);
        showWhole(area, now, margin);
    });
}

} // namespace quillmere
