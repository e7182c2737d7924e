#include "DesignSystem/Focus/FocusFrame.h"

#include <QEvent>
#include <QPainter>

#include "DesignSystem/Theme.h"

namespace quillmere::FocusFrame {

namespace {

class FrameLayer final : public QWidget {
public:
    FrameLayer(QWidget* holder, QWidget* target, GlassShape shape, int outset)
        : QWidget(outset > 0 ? target->parentWidget() : target), holder_(holder), target_(target), shape_(shape),
          outset_(outset) {
        if (!shape_.capsule) shape_.radius += outset;
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        holder->installEventFilter(this);
        if (target != holder) target->installEventFilter(this);
        // Beside the target rather than inside it, it must go with it.
        if (parentWidget() != target) connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (watched != holder_) break;
            place();
            raise(); // over whatever was added since
            show();
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (watched == holder_) hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (watched == target_) place();
            break;
        default: break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::focusEdge(Theme::darkFor(this)), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape_.path(rect(), 1));
    }

private:
    void place() {
        if (outset_ == 0) setGeometry(target_->rect());
        else setGeometry(target_->geometry().adjusted(-outset_, -outset_, outset_, outset_));
    }

    QWidget* holder_;
    QWidget* target_;
    GlassShape shape_;
    int outset_;
};

} // namespace

void attach(QWidget* holder, QWidget* target, GlassShape shape, int outset) {
    new FrameLayer(holder, target, shape, outset);
}

} // namespace quillmere::FocusFrame
