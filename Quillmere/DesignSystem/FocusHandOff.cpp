#include "DesignSystem/FocusHandOff.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quillmere::FocusHandOff {

namespace {

bool holdsFocus(const QWidget* widget) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

// Qt sends the hide event before it moves the focus on, so the parent can take it first.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            auto* widget = static_cast<QWidget*>(watched);
            if (QWidget* parent = widget->parentWidget(); parent && parent->isVisible() && holdsFocus(widget))
                parent->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
};

} // namespace

void pass(QWidget* leaving, QWidget* heir) {
    if (leaving && heir && holdsFocus(leaving)) heir->setFocus(Qt::OtherFocusReason);
}

void keepOnHide(QWidget* widget) { new HideWatcher(widget); }

} // namespace quillmere::FocusHandOff
