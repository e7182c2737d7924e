#include "DesignSystem/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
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

} // namespace

void ringKeyboardFocus(QAbstractScrollArea* area) { new AreaRing(area); }

void keepFocusInView(QScrollArea* area, int margin) {
    QObject::connect(qApp, &QApplication::focusChanged, area, [area, margin](QWidget*, QWidget* now) {
        if (now && area->widget() && area->widget()->isAncestorOf(now)) area->ensureWidgetVisible(now, margin, margin);
    });
}

} // namespace quillmere
