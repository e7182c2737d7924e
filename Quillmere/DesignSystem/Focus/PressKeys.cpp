#include "DesignSystem/Focus/PressKeys.h"

#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

// Xlib's, declared here: its header's macros (KeyPress, Bool…) would clash with Qt's names.
extern "C" int XQueryKeymap(Display* display, char keys[32]);

namespace quillmere::PressKeys {

namespace {

// Whether the key of `event` is down at the X server now; absent off X11. Qt marks a held key's
// repeats by a release and a press that arrive together, and misses some (the two read apart, a
// window grabbing the keyboard in between): the server's key map tells such a repeat's release
// from the key coming up.
std::optional<bool> downAtServer(const QKeyEvent* event) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const quint32 code = event->nativeScanCode();
    if (!x11 || !x11->display() || code == 0 || code > 255) return std::nullopt;
    char keys[32] = {};
    XQueryKeymap(x11->display(), keys);
    return (static_cast<unsigned char>(keys[code / 8]) >> (code % 8)) & 1u;
}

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
        const QWidget* window = widget->window();
        Hold& hold = holds_[key->key()];
        if (type == QEvent::KeyRelease) {
            // A repeat's release leaves the key held; only its coming up ends the hold.
            const std::optional<bool> down = key->isAutoRepeat() ? std::nullopt : downAtServer(key);
            if (!hold.up && !key->isAutoRepeat() && !down.value_or(false)) {
                hold.up = true;
                // The server's word may come just after the key came up, with a repeat's press
                // still to be read: a moment to settle.
                if (down) hold.cameUp.start();
                else hold.cameUp.invalidate();
            }
        } else if (hold.up && !key->isAutoRepeat() &&
                   // In another window right after the key came up: a repeat read after it did.
                   (hold.window == window || !hold.cameUp.isValid() || hold.cameUp.elapsed() >= kSettle)) {
            if (type == QEvent::ShortcutOverride) return false; // comes before a fresh press
            hold.up = false; // a fresh press: the window it went to holds the key
            hold.window = window;
        }
        // Pressed while another window showed: held from before this one came.
        if (hold.window == window) return false;
        event->accept(); // a shortcut override taken: no shortcut fires either
        return true;
    }

private:
    static constexpr qint64 kSettle = 150; // ms

    struct Hold {
        bool up = true;                 // no press of the key since it last came up
        QPointer<const QWidget> window; // the window its last fresh press went to
        QElapsedTimer cameUp;           // since the key last came up
    };
    QHash<int, Hold> holds_;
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
