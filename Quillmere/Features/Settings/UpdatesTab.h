/*
 * Declares the tab that ties the update controls to the settings page. Its widgets are made once,
 * in the constructor, and the accessors hand out plain pointers to them. Later changes to the
 * second row and its buttons go through showState().
 */
#pragma once

#include "Features/Settings/SettingsTabView.h"

namespace quillmere {

class Button;
class SettingRow;
class SettingsGroup;
class SettingsPage;
class Toggle;

// The daily update check's switch, the running version, and a check on request.
class UpdatesTab : public SettingsTabView {
    Q_OBJECT
public:
    explicit UpdatesTab(SettingsPage& page);

    Toggle* automatic() const { return automatic_; }
    SettingRow* updateRow() const { return updateRow_; }
    Button* checkNow() const { return check_; }
    Button* download() const { return download_; }
    SettingsGroup* group() const { return group_; }

private:
    // Reads everything afresh from the page and the checker, so the order in which their signals
    // arrive doesn't matter.
    void showState();

    SettingsPage& page_;
    SettingsGroup* group_ = nullptr;
    Toggle* automatic_ = nullptr;
    SettingRow* updateRow_ = nullptr;
    Button* check_ = nullptr;
    Button* download_ = nullptr;
};

} // namespace quillmere
