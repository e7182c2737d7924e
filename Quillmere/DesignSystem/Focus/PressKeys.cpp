#include "DesignSystem/Focus/PressKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>

#include "DesignSystem/Focus/PressKeysOnX.h"

namespace quillmere::PressKeys {

namespace {

bool answers(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Escape;
}

class HeldKeys final : public QObject {
public:
    explicit HeldKeys(QObject* parent) : QObject(parent) { PressKeysOnX::listen(); }

    bool isRepeat(const QKeyEvent* event) const {
        if (event == seen_.event && event->type() == seen_.type) return seen_.repeat;
        return judge(event);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
        const auto* widget = qobject_cast<const QWidget*>(receiver);
        if (!widget) return false; // the platform window's copy: its widget's is judged
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!answers(key->key())) return false;
        // A widget that leaves a key to its parents: judged where it came first.
        if (event == seen_.event && type == seen_.type && seen_.receiver && widget->isAncestorOf(seen_.receiver)) {
            seen_.receiver = widget;
            return seen_.passes ? false : take(event);
        }
        Key& held = keys_[key->key()];
        const bool repeat = judge(key);
        bool passes = true;
        switch (type) {
        case QEvent::KeyPress:
            if (!repeat) held.owner = widget; // a new press: the widget it went to holds the key
            held.down = true;
            passes = !repeat || held.owner == widget;
            break;
        case QEvent::ShortcutOverride: passes = !repeat || held.owner == widget; break;
        default: // the release of a key that another widget holds is that widget's, as its repeats are
            passes = !held.down || held.owner == widget;
            if (!repeat) held.down = false;
            break;
        }
        seen_ = {.event = event, .type = type, .receiver = widget, .repeat = repeat, .passes = passes};
        return passes ? false : take(event);
    }

private:
    struct Key {
        bool down = false;              // pressed, and not seen to come up since
        QPointer<const QWidget> owner;  // the widget its last new press went to
    };
    // The event judged last: a control asks while it is delivered, and a widget that leaves it
    // passes it on to its parent.
    struct Seen {
        const QEvent* event = nullptr;
        QEvent::Type type = QEvent::None;
        QPointer<const QWidget> receiver;
        bool repeat = false;
        bool passes = true;
    };

    static bool take(QEvent* event) {
        event->accept(); // a shortcut override taken: no shortcut fires either
        return true;
    }

    // Qt's mark is trusted where it says "repeat", never where it is missing. Off X the key's own
    // release events tell: a press with no release since the last is a repeat.
    bool judge(const QKeyEvent* event) const {
        if (event->isAutoRepeat()) return true;
        if (const auto server = PressKeysOnX::held(event)) return *server;
        if (event->type() == QEvent::KeyRelease) return false;
        const auto found = keys_.constFind(event->key());
        return found != keys_.cend() && found->down;
    }

    QHash<int, Key> keys_;
    Seen seen_;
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
    if (qobject_cast<const QDialog*>(button->window())) {
        // Not QPushButton's own press of a default button, which would act on every repeat.
        event->ignore();
        return true;
    }
    switch (of(event)) {
    case Press::none: return false;
    case Press::once: button->click(); break;
    case Press::held: break;
    }
    event->accept();
    return true;
}

} // namespace quillmere::PressKeys
