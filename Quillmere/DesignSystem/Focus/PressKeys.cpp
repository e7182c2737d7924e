#include "DesignSystem/Focus/PressKeys.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>

namespace quillmere::PressKeys {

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
