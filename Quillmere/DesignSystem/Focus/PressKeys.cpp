#include "DesignSystem/Focus/PressKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>

namespace quillmere::PressKeys {

namespace {

bool answers(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Escape;
}

class HeldKeys final : public QObject {
public:
    using QObject::QObject;

    bool isRepeat(const QKeyEvent* event) const {
        if (event->isAutoRepeat()) return true;
        if (event->type() == QEvent::KeyRelease || event->timestamp() == 0) return false;
        // The server stamps a repeat's release and press alike; Qt marks the pair only when the
        // press was read with the release, and a key that comes up and goes down again by a
        // person's hand is never stamped the same moment.
        const auto found = keys_.constFind(event->key());
        return found != keys_.cend() && found->releasedAt == event->timestamp();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
        const auto* widget = qobject_cast<const QWidget*>(receiver);
        if (!widget) return false; // the platform window's copy: its widget's is judged
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!answers(key->key())) return false;
        const bool repeat = isRepeat(key);
        Key& held = keys_[key->key()];
        if (!repeat) {
            if (type == QEvent::KeyRelease) held.releasedAt = key->timestamp();
            else held.window = widget->window(); // a new press: its window is where the key acts
            return false;
        }
        if (held.window == widget->window()) return false; // the control it pressed sees it is held
        event->accept(); // a shortcut override taken: no shortcut fires either
        return true;
    }

private:
    struct Key {
        QPointer<const QWidget> window; // the window its last new press went to
        ulong releasedAt = 0;           // the time stamp of its last release
    };
    QHash<int, Key> keys_;
};

HeldKeys* installed() {
    static HeldKeys* const filter = [] {
        auto* keys = new HeldKeys(qApp);
        qApp->installEventFilter(keys);
        return keys;
    }();
    return filter;
}

} // namespace

void guardHeldKeys() { installed(); }

bool isRepeat(const QKeyEvent* event) { return installed()->isRepeat(event); }

Press of(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return Press::none;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: return isRepeat(event) ? Press::held : Press::once;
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
