#include "DesignSystem/MenuPicker.h"

#include <QActionGroup>
#include <QMenu>

namespace quillmere {

MenuPicker::MenuPicker(std::vector<QString> titles, QWidget* parent)
    : Button(QString(), Role::secondary, parent), titles_(std::move(titles)) {
    setSymbol("chevron.down", true);
    menu_ = new QMenu(this);
    group_ = new QActionGroup(menu_);
    group_->setExclusive(true);
    for (int i = 0; i < count(); ++i) {
        // Plain text: an ampersand is shown, not taken for a shortcut mark.
        QAction* action = menu_->addAction(QString(title(i)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        group_->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] {
            if (i == current_) return;
            setCurrent(i);
            emit chosen(i);
        });
    }
    connect(this, &QPushButton::clicked, this, &MenuPicker::openMenu);
    setCurrent(count() > 0 ? 0 : -1);
}

void MenuPicker::setCurrent(int index) {
    if (index < -1 || index >= count()) return;
    current_ = index;
    setText(index >= 0 ? title(index) : QString());
    const QList<QAction*> actions = menu_->actions();
    for (int i = 0; i < actions.size(); ++i) actions[i]->setChecked(i == index);
    updateGeometry();
    update();
}

void MenuPicker::openMenu() {
    menu_->setMinimumWidth(width());
    menu_->popup(mapToGlobal(QPoint(0, height() + 2)));
}

} // namespace quillmere
