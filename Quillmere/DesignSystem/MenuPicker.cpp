/*
 * Keeps the button's title, the checked menu action and the current index in step by passing every
 * change through setCurrent. A click pops up the menu, and the action triggered there updates the
 * picker and then emits the signal. An option's position in the titles is also its position in the
 * list of actions, which dividers never enter. The accessible object holds no copy of this state
 * and reads the picker whenever it is asked.
 */
#include "DesignSystem/MenuPicker.h"

#include <QActionGroup>
#include <QMenu>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// A button that opens its options' menu, named by what it picks and the option chosen now
// ("Sort, Size").
class MenuPickerAccessible : public AccessibleControl {
public:
    explicit MenuPickerAccessible(MenuPicker* picker) : AccessibleControl(picker, QAccessible::ButtonMenu) {}

    // With either the label or the chosen title empty, the other stands alone, without a comma.
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return AccessibleControl::text(t);
        const QString label = widget()->accessibleName(), chosen = picker()->text();
        if (label.isEmpty() || chosen.isEmpty()) return label.isEmpty() ? chosen : label;
        return label + QStringLiteral(", ") + chosen;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = picker()->menu()->isVisible();
        return s;
    }

protected:
    // Goes through click(), so assistive technology opens the menu by the same signal as the mouse
    // does.
    void press() override { picker()->click(); }

private:
    MenuPicker* picker() const { return static_cast<MenuPicker*>(widget()); }
};

} // namespace

MenuPicker::MenuPicker(std::vector<QString> titles, QWidget* parent)
    : Button(QString(), Role::secondary, parent), titles_(std::move(titles)) {
    Accessibility::hearAs<MenuPicker, MenuPickerAccessible>();
    setSymbol("chevron.down", true);
    setOutlined(true);
    menu_ = new QMenu(this);
    group_ = new QActionGroup(menu_);
    group_->setExclusive(true);
    for (int i = 0; i < count(); ++i) {
        // Plain text: an ampersand is shown, not taken for a shortcut mark.
        QAction* action = menu_->addAction(QString(title(i)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        group_->addAction(action);
        options_.push_back(action);
        connect(action, &QAction::triggered, this, [this, i] {
            // Choosing the option already checked still triggers its action, but is no change.
            // Otherwise the index is updated first, so a slot on `chosen` already reads the new
            // one from current().
            if (i == current_) return;
            setCurrent(i);
            emit chosen(i);
        });
    }
    connect(this, &QPushButton::clicked, this, &MenuPicker::openMenu);
    // Serves both opening and closing: the event's flag marks which state changed, not its new
    // value.
    const auto announce = [this] {
        if (!QAccessible::isActive()) return;
        QAccessible::State expanded;
        expanded.expanded = true;
        QAccessibleStateChangeEvent event(this, expanded);
        QAccessible::updateAccessibility(&event);
    };
    connect(menu_, &QMenu::aboutToShow, this, announce);
    connect(menu_, &QMenu::aboutToHide, this, announce);
    // Needs the actions made above. The first option starts chosen, while an empty list starts at
    // -1 with a blank title.
    setCurrent(count() > 0 ? 0 : -1);
}

// Takes -1 for no choice, which blanks the title and unchecks every option; any other index out of
// range is ignored. Checking an action from code does not trigger it, so `chosen` stays silent.
void MenuPicker::setCurrent(int index) {
    if (index < -1 || index >= count()) return;
    current_ = index;
    setText(index >= 0 ? title(index) : QString());
    for (int i = 0; i < count(); ++i) options_[static_cast<size_t>(i)]->setChecked(i == index);
    // The new title may need another width, so the layout is told to ask again.
    updateGeometry();
    update();
}

void MenuPicker::setOptionSymbol(int index, std::string_view symbol) {
    if (index < 0 || index >= count()) return;
    options_[static_cast<size_t>(index)]->setIcon(Symbols::icon(symbol, palette().color(QPalette::Text)));
}

void MenuPicker::addSeparatorBefore(int index) {
    if (index < 0 || index >= count()) return;
    // Indices stay valid afterwards: with a divider before option 2, that option is the menu's
    // fourth entry but still options_[2].
    menu_->insertSeparator(options_[static_cast<size_t>(index)]);
}

// The width is taken at each opening, since the button may have been resized since the last, and
// the menu is never narrower than the button.
void MenuPicker::openMenu() {
    menu_->setMinimumWidth(width());
    // The row under the pointer in the brand, as every other choice of the design system: its
    // deeper tone, which carries white text in both schemes (the dark scheme's lighter one does not).
    QPalette palette = menu_->palette();
    palette.setColor(QPalette::Highlight, Theme::brand());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    menu_->setPalette(palette);
    // popup() returns at once, and the choice arrives later through the action's signal.
    menu_->popup(mapToGlobal(QPoint(0, height() + 2)));
}

} // namespace quillmere

#include "moc_MenuPicker.cpp"
