#include "DesignSystem/Focus/PressKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

// Xlib's, declared here: its header's macros (KeyPress, Bool…) would clash with Qt's names.
extern "C" int XkbSetDetectableAutoRepeat(Display* display, int detectable, int* supported);

namespace quillmere::PressKeys {

namespace {

// Qt marks a held key's repeats by a release and a press that arrive together, and misses some
// (the two read apart, a window grabbing the keyboard in between): a repeat then looks like a new
// press. The X server can send a held key's repeats as presses alone, with no release between,
// and then only the key coming up is a release.
void repeatsWithoutReleases() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display()) return;
    int supported = 0;
    XkbSetDetectableAutoRepeat(x11->display(), 1, &supported);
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
            if (!key->isAutoRepeat()) hold.up = true; // a repeat's release leaves the key held
        } else if (type == QEvent::KeyPress && hold.up && !key->isAutoRepeat()) {
            hold = {.up = false, .window = window}; // a fresh press: the window it went to holds it
        }
        if (type == QEvent::ShortcutOverride && hold.up) return false; // comes before a fresh press
        // Pressed while another window showed: held from before this one came.
        if (hold.window == window) return false;
        event->accept(); // a shortcut override taken: no shortcut fires either
        return true;
    }

private:
    struct Hold {
        bool up = true;                  // no press of the key since it last came up
        QPointer<const QWidget> window;  // the window its last fresh press went to
    };
    QHash<int, Hold> holds_;
};

} // namespace

void guardHeldKeys() {
    static const bool installed = [] {
        repeatsWithoutReleases();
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
