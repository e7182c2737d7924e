#pragma once

#include <vector>

#include "Features/Settings/SettingsTabView.h"

namespace quillmere {

class Button;
class SettingRow;
class SettingsPage;

// Which permissions Quillmere uses and which it never asks for, what stays on the computer, and
// the support and reset actions.
class PrivacyTab : public SettingsTabView {
    Q_OBJECT
public:
    explicit PrivacyTab(SettingsPage& page);

    const std::vector<SettingRow*>& permissionRows() const { return permissions_; }
    // The permission row's check mark, when it shows one.
    static QWidget* grantedMark(const SettingRow* row);
    Button* openNotificationSettings() const { return notifications_; }
    Button* report() const { return report_; }
    Button* read() const { return read_; }
    Button* reset() const { return reset_; }
    SettingRow* resetRow() const { return resetRow_; }

private:
    std::vector<SettingRow*> permissions_;
    Button* notifications_ = nullptr;
    Button* report_ = nullptr;
    Button* read_ = nullptr;
    Button* reset_ = nullptr;
    SettingRow* resetRow_ = nullptr;
};

} // namespace quillmere
