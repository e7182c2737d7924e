#include "DesignSystem/Focus/MenuFocus.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace quillmere::MenuFocus {

namespace {

// The chosen one of a picker's options, else the first item that can be taken.
QAction* firstItem(const QMenu* menu) {
    QAction* first = nullptr;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || !action->isEnabled() || action->isSeparator()) continue;
        if (action->isChecked()) return action;
        if (!first) first = action;
    }
    return first;
}

class KeyboardMenus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: keyboard_ = true; break; // a shortcut's key never comes as a press
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin: keyboard_ = false; break;
        case QEvent::Show:
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && keyboard_ && !menu->activeAction())
                if (QAction* first = firstItem(menu)) menu->setActiveAction(first);
            break;
        default: break;
        }
        return false;
    }

private:
    bool keyboard_ = false; // the user last pressed a key rather than a pointer's button
};

} // namespace

void install() {
    static const bool installed = [] {
        qApp->installEventFilter(new KeyboardMenus(qApp));
        return true;
    }();
    (void)installed;
}

} // namespace quillmere::MenuFocus
