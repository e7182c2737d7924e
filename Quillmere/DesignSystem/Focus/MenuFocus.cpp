#include "DesignSystem/Focus/MenuFocus.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "DesignSystem/Access/ActivationOnce.h"
#include "DesignSystem/Access/ChildFocus.h"

namespace quillmere::MenuFocus {

namespace {

// The chosen one of a picker's options (the Go menu's page shown now), else the first item that
// can be taken.
QAction* firstItem(const QMenu* menu) {
    QAction* first = nullptr;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || !action->isEnabled() || action->isSeparator()) continue;
        if (action->isChecked()) return action;
        if (!first) first = action;
    }
    return first;
}

QMenuBar* barOf(const QMenu* menu) {
    const auto owners = menu->menuAction()->associatedObjects();
    for (QObject* owner : owners)
        if (auto* bar = qobject_cast<QMenuBar*>(owner)) return bar;
    return nullptr;
}

// The bar's next menu from `from` (`step` 1) or the one before it (-1), round the ends, passing
// what cannot open.
QAction* nextMenu(const QMenuBar* bar, const QAction* from, int step) {
    const QList<QAction*> menus = bar->actions();
    const qsizetype count = menus.size();
    const qsizetype start = menus.indexOf(from);
    if (start < 0) return nullptr;
    for (qsizetype i = 1; i < count; ++i) {
        QAction* action = menus[(start + step * i + count) % count];
        if (action->isVisible() && action->isEnabled() && action->menu() && !action->isSeparator()) return action;
    }
    return nullptr;
}

class KeyboardMenus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            keyboard_ = true;
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                if (key->key() == Qt::Key_Escape)
                    QMetaObject::invokeMethod(this, &KeyboardMenus::announceFocus, Qt::QueuedConnection);
                else if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) && moveAlongBar(menu, key->key()))
                    return true;
            } else if (auto* bar = qobject_cast<QMenuBar*>(watched); bar && openFromBar(bar, key->key())) {
                return true;
            }
            break;
        }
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
        ChildFocus::announce(focus); // a list's row, where the focus is on a list
    }

    // Left and Right from one of the bar's menus to the next. Qt's own way passes the focus to the
    // bar and back to the window's focused control, which a screen reader hears each time, and
    // then puts the new menu on its first item, whatever it holds checked. The menu closes first
    // here, so nothing passes the focus, and opens as F10 opens it: on its checked item.
    static bool moveAlongBar(QMenu* menu, int key) {
        QMenuBar* bar = barOf(menu);
        if (!bar || bar->activeAction() != menu->menuAction()) return false;
        // Right on an item with a submenu opens it, staying in this menu: Qt's to do.
        if (key == Qt::Key_Right && menu->activeAction() && menu->activeAction()->menu()) return false;
        const bool forward = (key == Qt::Key_Right) != bar->isRightToLeft();
        QAction* next = nextMenu(bar, menu->menuAction(), forward ? 1 : -1);
        if (!next) return false;
        menu->hide();
        bar->setActiveAction(next);
        return true;
    }

    // Down, Up, Return or Space on a bar that holds a menu's title (after Escape closed it) opens
    // that menu as F10 does, on its checked item rather than Qt's first.
    static bool openFromBar(QMenuBar* bar, int key) {
        switch (key) {
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: break;
        default: return false;
        }
        QAction* title = bar->activeAction();
        if (!title || !title->menu() || title->menu()->isVisible() || !title->isEnabled()) return false;
        bar->setActiveAction(title);
        return title->menu()->isVisible();
    }

    bool keyboard_ = false; // the user last pressed a key rather than a pointer's button
};

} // namespace

void install() {
    static const bool installed = [] {
        qApp->installEventFilter(new KeyboardMenus(qApp));
        // A menu opening or closing over the window would have it heard activated again.
        ActivationOnce::install();
        return true;
    }();
    (void)installed;
}

} // namespace quillmere::MenuFocus
