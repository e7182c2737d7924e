#pragma once

#include <string_view>
#include <vector>

#include "DesignSystem/Button.h"

class QActionGroup;
class QMenu;

namespace quillmere {

// One of a few options, shown as a button with the chosen title and a chevron that opens a menu
// of them all, the chosen one checked: a sort key, a unit. For two to four short options that fit
// side by side, a SegmentedControl reads better.
//
//   auto* sort = new MenuPicker({QStringLiteral("Memory"), QStringLiteral("CPU"), QStringLiteral("Name")}, this);
//   sort->setCurrent(0);
//   connect(sort, &MenuPicker::chosen, this, [this](int index) { ... });
//
// `chosen` fires for the user's choice only, never for setCurrent. Titles are plain text.
class MenuPicker : public Button {
    Q_OBJECT
public:
    explicit MenuPicker(std::vector<QString> titles, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(titles_.size()); }
    const QString& title(int index) const { return titles_.at(static_cast<size_t>(index)); }
    int current() const { return current_; }
    void setCurrent(int index);
    // The options' menu (open while the user chooses).
    QMenu* menu() const { return menu_; }
    // A symbol of the design system's table before option `index`'s title in the menu.
    void setOptionSymbol(int index, std::string_view symbol);
    // A divider in the menu above option `index`.
    void addSeparatorBefore(int index);

signals:
    void chosen(int index);

private:
    void openMenu();

    std::vector<QString> titles_;
    std::vector<QAction*> options_; // one per title; the menu may hold dividers besides
    int current_ = -1;
    QMenu* menu_ = nullptr;
    QActionGroup* group_ = nullptr;
};

} // namespace quillmere
