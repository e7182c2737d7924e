#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quillmere::test {

// How a held key's repeats reach the program.
enum class Repeats {
    paired,  // a release and a press, each marked as a repeat: Qt read the two together
    bridged, // presses alone, unmarked and without time stamps: the X server's repeats (it sends
             // no release for them) as an accessibility bridge hands them on while a reader listens
};

// One of a held key's repeats, sent to `widget`.
inline void repeatKey(QWidget* widget, Qt::Key key, Repeats form, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    const auto send = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, key, modifiers, text, repeat);
        QApplication::sendEvent(widget, &event);
    };
    if (form == Repeats::paired) send(QEvent::KeyRelease, true);
    send(QEvent::KeyPress, form == Repeats::paired);
}

// Holds `key` down on `widget` as a keyboard does: a press, `repeats` repeats, then the release.
inline void holdKey(QWidget* widget, Qt::Key key, int repeats, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    Repeats form = Repeats::paired) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    const auto send = [&](QEvent::Type type) {
        QKeyEvent event(type, key, modifiers, text, false);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::KeyPress);
    for (int i = 0; i < repeats; ++i) repeatKey(widget, key, form, modifiers);
    send(QEvent::KeyRelease);
}

} // namespace quillmere::test
