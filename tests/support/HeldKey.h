#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quillmere::test {

// Holds `key` down on `widget` as a keyboard does: a press, then `repeats` releases and presses
// marked as the key's repeats, then the release.
inline void holdKey(QWidget* widget, Qt::Key key, int repeats, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    const auto send = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, key, modifiers, text, repeat);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::KeyPress, false);
    for (int i = 0; i < repeats; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    send(QEvent::KeyRelease, false);
}

} // namespace quillmere::test
