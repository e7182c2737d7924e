/*
 * Builds the Menu Bar tab: two pickers for layout and temperature source, and a reorderable list
 * with one line per metric. Choices are written to the settings, moves are handed to the page, and
 * the settings' change signals bring the tab up to date through showSettings and showItems. A
 * metric's line is created the first time it is listed and then reused, so a new order only places
 * existing widgets again.
 */
#include "Features/Settings/MenuBarTab.h"

#include <algorithm>
#include <set>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/Toggle.h"
#include "Features/Settings/MenuBarPresenter.h"
#include "Features/Settings/SettingsGroup.h"
#include "Features/Settings/SettingsPage.h"

namespace quillmere {

namespace P = MenuBarPresenter;

namespace {

// Makes a picker whose options follow the array's order, so an option's index is also its place in
// the array. The constructor relies on this when it turns a chosen index back into a value.
template <typename Case, size_t N>
MenuPicker* picker(const std::array<Case, N>& cases, const std::string& name, QWidget* parent) {
    std::vector<QString> titles;
    for (Case c : cases) titles.push_back(qs(P::label(c)));
    auto* control = new MenuPicker(std::move(titles), parent);
    // The row's width, unless an option needs more: no choice is ever cut short.
    int width = P::kPickerWidth;
    // Makes each option current in turn to measure it, which leaves the last one selected. The
    // constructor's call to showSettings then sets the real choice; nothing is connected yet, so
    // measuring stores nothing.
    for (int i = 0; i < control->count(); ++i) {
        control->setCurrent(i);
        width = std::max(width, control->sizeHint().width());
    }
    control->setFixedWidth(width);
    control->setAccessibleName(qs(name));
    return control;
}

// The way back from a stored value to an option's index, or -1 when the array lacks the value.
template <typename Case, size_t N>
int indexOf(const std::array<Case, N>& cases, Case value) {
    for (size_t i = 0; i < N; ++i)
        if (cases[i] == value) return static_cast<int>(i);
    return -1;
}

} // namespace

MenuBarTab::MenuBarTab(SettingsPage& page) : SettingsTabView(&page), page_(page) {
    AppSettings& settings = page.model().settings();

    SettingsGroup* layoutGroup = addGroup(std::string(P::kLayout));
    layout_ = picker(allMenuBarLayouts, P::layoutRow().title, layoutGroup);
    source_ = picker(allTemperatureSources, P::temperatureSourceRow().title, layoutGroup);
    addRow(layoutGroup, P::layoutRow(), layout_);
    addRow(layoutGroup, P::temperatureSourceRow(), source_);
    connect(layout_, &MenuPicker::chosen, this,
            [&settings](int i) { settings.setMenuBarLayout(allMenuBarLayouts.at(static_cast<size_t>(i))); });
    connect(source_, &MenuPicker::chosen, this,
            [&settings](int i) { settings.setTemperatureSource(allTemperatureSources.at(static_cast<size_t>(i))); });

    SettingsGroup* itemsGroup = addGroup(std::string(P::kItems), std::string(P::kItemsFooter));
    // A box of its own lets showItems empty and refill the lines while the group keeps a single
    // row.
    itemsBox_ = new QWidget(itemsGroup);
    itemsLayout_ = new QVBoxLayout(itemsBox_);
    itemsLayout_->setContentsMargins(0, 0, 0, 0);
    itemsLayout_->setSpacing(2);
    itemsGroup->addRow(itemsBox_);

    connect(&settings, &AppSettings::menuBarLayoutChanged, this, &MenuBarTab::showSettings);
    connect(&settings, &AppSettings::temperatureSourceChanged, this, &MenuBarTab::showSettings);
    connect(&settings, &AppSettings::menuBarItemsChanged, this, &MenuBarTab::showItems);
    // Needed once by hand: the pickers still stand on the last option measured, and the list has
    // no lines yet.
    showSettings();
    showItems();
}

void MenuBarTab::showSettings() {
    const AppSettings& s = page_.model().settings();
    layout_->setCurrent(indexOf(allMenuBarLayouts, s.menuBarLayout()));
    source_->setCurrent(indexOf(allTemperatureSources, s.temperatureSource()));
}

// Builds one metric's line and its connections. The handlers capture the metric, not a position,
// because the line is reused after moves and a position would go stale.
MenuBarTab::ItemRow MenuBarTab::makeItem(MenuMetric metric) {
    ItemRow row;
    row.line = new QWidget(itemsBox_);
    auto* line = new QHBoxLayout(row.line);
    line->setContentsMargins(10, 7, 10, 7);
    line->setSpacing(10);
    // The switch and its title share a fixed width, so the switches of every line stand aligned.
    auto* labelled = new QWidget(row.line);
    labelled->setFixedWidth(P::kSwitchWidth);
    auto* pair = new QHBoxLayout(labelled);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(8);
    row.enabled = makeSwitch(std::string(P::title(metric)), labelled);
    pair->addWidget(new Label(qs(P::title(metric)), Theme::font(TextStyle::body), Foreground::primary, labelled), 1);
    pair->addWidget(row.enabled);
    line->addWidget(labelled);
    // Takes up the free space, so the arrows sit at the far end of the line.
    line->addStretch(1);
    // Used only within this call, so it may capture by reference; the click handler inside
    // outlives the call and copies what it needs.
    const auto arrow = [&](const char* symbol, int offset) {
        auto* button = new Button(QString(), Button::Role::link, row.line);
        button->setSymbol(symbol);
        button->setControlSize(Button::Size::small);
        button->setAccessibleName(qs(P::moveName(metric, offset)));
        connect(button, &Button::clicked, this, [this, metric, offset] { page_.move(metric, offset); });
        line->addWidget(button);
        return button;
    };
    row.up = arrow("chevron.up", -1);
    row.down = arrow("chevron.down", +1);
    connect(row.enabled, &Toggle::clicked, this, [this, metric](bool on) {
        AppSettings& settings = page_.model().settings();
        // A copy of the list as it is at the click, so moves made since the line was built are
        // kept. Each entry of the metric is set, so a duplicate follows the line that stands for
        // it.
        auto items = settings.menuBarItems();
        for (auto& item : items)
            if (item.metric == metric) item.enabled = on; // style and caption stay as stored
        settings.setMenuBarItems(items);
    });
    return row;
}

// Puts the lines in the stored order. A switch's click stores the list and so can lead back here
// while its handler still runs; reusing the lines keeps that switch alive. Deleting a layout item
// does not delete its widget.
void MenuBarTab::showItems() {
    const auto& items = page_.model().settings().menuBarItems();
    while (itemsLayout_->count() > 0) delete itemsLayout_->takeAt(0); // the lines stay; only their order goes
    // For CPU, Memory, CPU the second CPU fails to insert and is skipped; placing it would move
    // the first line down to its position.
    std::set<MenuMetric> placed;
    for (const MenuBarItemConfig& item : items) {
        if (!placed.insert(item.metric).second) continue; // a hand-edited duplicate: its first line stands for it
        auto found = items_.find(item.metric);
        // Looked up first, because the arguments of emplace are evaluated even when the key
        // exists, which would build a second line.
        if (found == items_.end()) found = items_.emplace(item.metric, makeItem(item.metric)).first;
        found->second.enabled->setChecked(item.enabled);
        itemsLayout_->addWidget(found->second.line);
    }
}

// Reads the order from the layout rather than the settings, so it reports what is on show. The map
// is ordered by its key, not by place, hence the search for each line's widget.
std::vector<MenuMetric> MenuBarTab::shownOrder() const {
    std::vector<MenuMetric> out;
    for (int i = 0; i < itemsLayout_->count(); ++i)
        for (const auto& [metric, row] : items_)
            if (row.line == itemsLayout_->itemAt(i)->widget()) out.push_back(metric);
    return out;
}

} // namespace quillmere

#include "moc_MenuBarTab.cpp"
