/*
 * Supplies the steps a settings tab is put together from: a group, a row in it, and the switch or
 * stepper the row carries. The group has to come first, because each row is made as its child and
 * then added to it.
 */
#include "Features/Settings/SettingsTabView.h"

#include "DesignSystem/Stepper.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Toggle.h"
#include "Features/Settings/SettingRow.h"
#include "Features/Settings/SettingsGroup.h"

namespace quillmere {

SettingsGroup* SettingsTabView::addGroup(std::optional<std::string> title, std::optional<std::string> footer) {
    auto* group = new SettingsGroup(std::move(title), std::move(footer), host_);
    // Keeps the order of creation, which is the order groups() reports.
    groups_.push_back(group);
    return group;
}

SettingRow* SettingsTabView::addRow(SettingsGroup* group, const SettingsPresenter::Row& row, QWidget* control) {
    auto* line = new SettingRow(row, control, group);
    group->addRow(line);
    return line;
}

Toggle* SettingsTabView::makeSwitch(const std::string& name, QWidget* parent) {
    auto* toggle = new Toggle(parent);
    toggle->setAccessibleName(qs(name));
    return toggle;
}

Stepper* SettingsTabView::makeStepper(GeneralPresenter::Range range, std::function<std::string(int)> label,
                                      const std::string& name, QWidget* parent) {
    auto* stepper = new Stepper(range.minimum, range.maximum, 1, parent);
    // The label is moved into the formatter, which then has its own copy and doesn't depend on the
    // caller's function still existing when the value changes.
    stepper->setFormatter([label = std::move(label)](int value) { return qs(label(value)); });
    stepper->setAccessibleName(qs(name));
    return stepper;
}

} // namespace quillmere

#include "moc_SettingsTabView.cpp"
