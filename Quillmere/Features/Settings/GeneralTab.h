/*
 * Declares the tab for units, login item and refresh intervals, which holds pointers to its
 * controls so that its two private refreshers can set them again whenever the settings or the page
 * report a change.
 */
#pragma once

#include "Features/Settings/SettingsTabView.h"

namespace quillmere {

class SegmentedControl;
class SettingsGroup;
class SettingsPage;
class Stepper;
class Toggle;

// Display units, the login item and the two sampling intervals.
class GeneralTab : public SettingsTabView {
    Q_OBJECT
public:
    explicit GeneralTab(SettingsPage& page);

    SegmentedControl* temperatureUnit() const { return temperature_; }
    SegmentedControl* rateUnit() const { return rate_; }
    SegmentedControl* cpuScale() const { return cpuScale_; }
    Toggle* launchAtLogin() const { return login_; }
    SettingsGroup* startup() const { return startup_; }
    Stepper* foregroundInterval() const { return foreground_; }
    Stepper* backgroundInterval() const { return background_; }

private:
    void showSettings();
    void showLogin();

    // Source of the settings and of the login state; it must outlive the tab.
    SettingsPage& page_;
    SegmentedControl* temperature_ = nullptr;
    SegmentedControl* rate_ = nullptr;
    SegmentedControl* cpuScale_ = nullptr;
    // The one group kept as a member, because showLogin replaces its footer.
    SettingsGroup* startup_ = nullptr;
    Toggle* login_ = nullptr;
    Stepper* foreground_ = nullptr;
    Stepper* background_ = nullptr;
};

} // namespace quillmere
