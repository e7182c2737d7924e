#include "DesignSystem/Focus/PressKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>

namespace quillmere::PressKeys {

namespace {

class HeldKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
        const auto* widget = qobject_cast<const QWidget*>(receiver);
        if (!widget) return false; // the platform window's copy: its widget's is judged
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!key->isAutoRepeat() && type != QEvent::KeyRelease) {
            if (type == QEvent::KeyPress) pressedIn_[key->key()] = widget->window();
            return false;
        }
        // A key whose press this window never saw, held from before it showed.
        if (pressedIn_.value(key->key()) == widget->window()) return false;
        event->accept(); // a shortcut override taken: no shortcut fires either
        return true;
    }

private:
    QHash<int, QPointer<const QWidget>> pressedIn_; // by key: the window its last press went to
};

} // namespace

void guardHeldKeys() {
    static const bool installed = [] {
        qApp->installEventFilter(new HeldKeys(qApp));
        return true;
    }();
    (void)installed;
}

Press of(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return Press::none;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: return event->isAutoRepeat() ? Press::held : Press::once;
    default: return Press::none;
    }
}

bool returnPresses(QAbstractButton* button, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    // A dialog answers Return with its default button, wherever its focus is.
    if (qobject_cast<const QDialog*>(button->window())) return false;
    switch (of(event)) {
    case Press::none: return false;
    case Press::once: button->click(); break;
    case Press::held: break;
    }
    event->accept();
    return true;
}

} // namespace quillmere::PressKeys
