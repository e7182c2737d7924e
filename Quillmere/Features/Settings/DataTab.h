/*
 * Declares the tab that shows the data settings and writes the user's choices back, with read
 * access to its controls and two private refreshers, one for values and one for the footer.
 */
#pragma once

#include "Features/Settings/SettingsTabView.h"

namespace quillmere {

class Button;
class SettingsGroup;
class SettingsPage;
class Stepper;
class Toggle;

// What the engine collects, how long the history keeps it, where it lies, and deleting it.
class DataTab : public SettingsTabView {
    Q_OBJECT
public:
    // Creates, connects and fills the controls, so the accessors below have something to return
    // once it is done.
    explicit DataTab(SettingsPage& page);

    Toggle* systemProcesses() const { return systemProcesses_; }
    Toggle* projectDetection() const { return projects_; }
    Stepper* idleThreshold() const { return idle_; }
    Stepper* retention() const { return retention_; }
    Button* showInFiles() const { return reveal_; }
    Button* deleteHistory() const { return delete_; }
    SettingsGroup* history() const { return history_; }

private:
    void showSettings();
    void showFooter();

    // Held by reference, so the page must outlive the tab.
    SettingsPage& page_;
    Toggle* systemProcesses_ = nullptr;
    Toggle* projects_ = nullptr;
    Stepper* idle_ = nullptr;
    SettingsGroup* history_ = nullptr;
    Stepper* retention_ = nullptr;
    Button* reveal_ = nullptr;
    Button* delete_ = nullptr;
};

} // namespace quillmere
