#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "Features/Settings/GeneralPresenter.h"

class QWidget;

namespace quillmere {

class SettingRow;
class SettingsGroup;
class Stepper;
class Toggle;

// The groups of one settings tab. The page builds a tab when it is selected and drops it, groups
// and all, when another is; what must outlive that is the page's.
class SettingsTabView : public QObject {
    Q_OBJECT
public:
    // Groups are made as children of `host` (the page), which places them.
    explicit SettingsTabView(QWidget* host) : host_(host) {}

    const std::vector<SettingsGroup*>& groups() const { return groups_; }

protected:
    // A new group; the page places it in its grid.
    SettingsGroup* addGroup(std::optional<std::string> title, std::optional<std::string> footer = std::nullopt);
    // A row of the group with its control (or none).
    static SettingRow* addRow(SettingsGroup* group, const SettingsPresenter::Row& row, QWidget* control = nullptr);
    // A switch named for screen readers by its row's title.
    static Toggle* makeSwitch(const std::string& name, QWidget* parent);
    // A stepper over the range whose value reads as `label` says ("2 s"), in tabular digits.
    static Stepper* makeStepper(GeneralPresenter::Range range, std::function<std::string(int)> label, const std::string& name,
                                QWidget* parent);

private:
    QWidget* host_;
    std::vector<SettingsGroup*> groups_;
};

} // namespace quillmere
