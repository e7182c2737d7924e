#pragma once

#include <QWidget>

#include "Features/Settings/SettingsPresenter.h"

class QHBoxLayout;

namespace quillmere {

class IconTile;
class Label;

// One line of a settings group: the icon tile, the title with its optional detail under it
// (wrapped, never cut), and the control at the trailing end (a switch, a stepper, buttons, a
// mark, or nothing).
class SettingRow : public QWidget {
    Q_OBJECT
public:
    SettingRow(const SettingsPresenter::Row& row, QWidget* control, QWidget* parent = nullptr);

    // A new title or detail (the update row's title follows the check).
    void setRow(const SettingsPresenter::Row& row);
    const SettingsPresenter::Row& row() const { return row_; }
    QWidget* control() const { return control_; }
    Label* titleLabel() const { return title_; }
    Label* detailLabel() const { return detail_; }
    // The title above the detail.
    QWidget* texts() const { return texts_; }

private:
    SettingsPresenter::Row row_;
    IconTile* tile_ = nullptr;
    Label* title_ = nullptr;
    Label* detail_ = nullptr;
    QWidget* texts_ = nullptr;
    QWidget* control_ = nullptr;
};

} // namespace quillmere
