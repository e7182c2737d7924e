#pragma once

#include <map>

#include "Features/Settings/SettingsTabView.h"
#include "Settings/DisplayOptions.h"

class QVBoxLayout;

namespace quillmere {

class Button;
class MenuPicker;
class SettingsPage;
class Toggle;

// The tray's layout, its temperature source, and which figures it shows in which order.
class MenuBarTab : public SettingsTabView {
    Q_OBJECT
public:
    explicit MenuBarTab(SettingsPage& page);

    // One line per tray item: its switch and title, and the two arrows that move it.
    struct ItemRow {
        QWidget* line = nullptr;
        Toggle* enabled = nullptr;
        Button* up = nullptr;
        Button* down = nullptr;
    };

    MenuPicker* layoutPicker() const { return layout_; }
    MenuPicker* temperatureSourcePicker() const { return source_; }
    const ItemRow& item(MenuMetric metric) const { return items_.at(metric); }
    // The metrics of the item lines, top down, as shown.
    std::vector<MenuMetric> shownOrder() const;

private:
    void showSettings();
    void showItems();
    ItemRow makeItem(MenuMetric metric);

    SettingsPage& page_;
    MenuPicker* layout_ = nullptr;
    MenuPicker* source_ = nullptr;
    QWidget* itemsBox_ = nullptr;
    QVBoxLayout* itemsLayout_ = nullptr;
    std::map<MenuMetric, ItemRow> items_;
};

} // namespace quillmere
