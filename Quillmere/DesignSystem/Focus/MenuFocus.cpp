#include "DesignSystem/Focus/MenuFocus.h"

#include <algorithm>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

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
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                const int key = static_cast<const QKeyEvent*>(event)->key();
                if (key == Qt::Key_Escape)
                    QMetaObject::invokeMethod(this, &KeyboardMenus::announceFocus, Qt::QueuedConnection);
                else if ((key == Qt::Key_Left || key == Qt::Key_Right) && inMenuBar(menu) && !opensSubmenu(menu, key))
                    QMetaObject::invokeMethod(this, &KeyboardMenus::announceItem, Qt::QueuedConnection);
            }
            keyboard_ = true;
            break;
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
    // The focus goes back to the control that opened the menu, but Qt hands it back without
    // telling a screen reader, which would stay silent: say where the focus is. A menu bar's menu
    // leaves the focus on the bar, which Qt announces itself.
    static void announceFocus() {
        if (QApplication::activePopupWidget()) return; // closed a submenu only
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !focus->isVisible() || qobject_cast<QMenuBar*>(focus)) return;
        QAccessibleEvent focused(focus, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }

    // Going from one of the bar's menus to the next, Qt gives the window's focused control the
    // focus for a moment, and a screen reader hears that control after the new menu's item: tell
    // it the item again, where the focus is.
    static void announceItem() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* item = menu ? menu->activeAction() : nullptr;
        if (!item) return;
        QAccessibleEvent focused(menu, QAccessible::Focus);
        focused.setChild(static_cast<int>(menu->actions().indexOf(item)));
        QAccessible::updateAccessibility(&focused);
    }

    // Right on an item with a submenu opens it, staying in this menu: Qt tells that itself.
    static bool opensSubmenu(const QMenu* menu, int key) {
        return key == Qt::Key_Right && menu->activeAction() && menu->activeAction()->menu();
    }

    static bool inMenuBar(const QMenu* menu) {
        const auto owners = menu->menuAction()->associatedObjects();
        return std::any_of(owners.begin(), owners.end(), [](QObject* o) { return qobject_cast<QMenuBar*>(o) != nullptr; });
    }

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
