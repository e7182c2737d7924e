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
        // Drawn beside the target rather than inside it, it must go with it.
        connect(target, &QObject::destroyed, this, &QObject::deleteLater);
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
    // An outset ring stands in the nearest ancestor with room for it all round, so that none of
    // its sides is cut where the target reaches its parent's edge.
    void place() {
        if (outset_ == 0) return setGeometry(target_->rect());
        const QRect ring = target_->rect().adjusted(-outset_, -outset_, outset_, outset_);
        QWidget* host = target_->parentWidget();
        while (host->parentWidget() && !host->rect().contains(QRect(target_->mapTo(host, ring.topLeft()), ring.size())))
            host = host->parentWidget();
        if (host != parentWidget()) {
            const bool shown = isVisible();
            setParent(host); // which hides it
            raise();
            setVisible(shown);
        }
        setGeometry(QRect(target_->mapTo(host, ring.topLeft()), ring.size()));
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
