/*
 * Gathers the program's preferences into one plain value, beside the text keys of the store. Each
 * field of Preferences bears the name of its key, so a new preference needs both. The keys kept by
 * other parts of the program have no field here. Nothing in this code reads or writes the store,
 * and the struct itself enforces no range on its numbers.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Alerts/AlertRule.h"
#include "Organizer/OrganizerRecords.h"
#include "Settings/DisplayOptions.h"
#include "Utilities/Formatters.h"

namespace quillmere {

// The store's keys: each preference under its own name.
namespace SettingKeys {
// The text identifies a stored value, not the constant's name: once it changes, a value saved
// under the old text is no longer found.
inline constexpr char menuBarLayout[] = "menuBarLayout";
inline constexpr char menuBarItems[] = "menuBarItems";
inline constexpr char temperatureSource[] = "temperatureSource";
inline constexpr char appearance[] = "appearance";
inline constexpr char temperatureUnit[] = "temperatureUnit";
inline constexpr char rateUnit[] = "rateUnit";
inline constexpr char cpuScale[] = "cpuScale";
inline constexpr char showInDock[] = "showInDock"; // kept for its key; Linux has no per-app dock policy
inline constexpr char backgroundInterval[] = "backgroundInterval";
inline constexpr char foregroundInterval[] = "foregroundInterval";
inline constexpr char retentionDays[] = "retentionDays";
inline constexpr char includeSystemProcesses[] = "includeSystemProcesses";
inline constexpr char perProcessNetwork[] = "perProcessNetwork";
inline constexpr char projectDetection[] = "projectDetection";
inline constexpr char idleThresholdHours[] = "idleThresholdHours";
inline constexpr char alertRules[] = "alertRules";
inline constexpr char notificationsEnabled[] = "notificationsEnabled";
inline constexpr char organizerGrouping[] = "organizerGrouping";
inline constexpr char popoverTab[] = "popoverTab";
inline constexpr char popoverListLayout[] = "popoverListLayout";
inline constexpr char diagnosticsLogging[] = "diagnosticsLogging";
inline constexpr char hasOnboarded[] = "hasOnboarded";
inline constexpr char checkForUpdates[] = "checkForUpdates";

// Kept beside the preferences by other parts of the program.
inline constexpr char sidebarVisible[] = "sidebarVisible";
inline constexpr char lastHandledCrashTimestamp[] = "lastHandledCrashTimestamp";
inline constexpr char mainWindow[] = "QuillmereMainWindow"; // the window's geometry
} // namespace SettingKeys

// Every preference with its default.
struct Preferences {
    MenuBarLayout menuBarLayout = MenuBarLayout::combined;
    // Built by a call for each default-constructed Preferences, so every such value owns its own
    // list.
    std::vector<MenuBarItemConfig> menuBarItems = MenuBarItemConfig::defaults();
    TemperatureSource temperatureSource = TemperatureSource::cpu;
    AppearanceMode appearance = AppearanceMode::system;
    TemperatureUnit temperatureUnit = TemperatureUnit::celsius;
    RateUnit rateUnit = RateUnit::bytes;
    CPUScale cpuScale = CPUScale::perCore;
    bool showInDock = false;
    double backgroundInterval = 5.0; // seconds
    double foregroundInterval = 2.0; // seconds
    int64_t retentionDays = 30;
    bool includeSystemProcesses = true;
    bool perProcessNetwork = true;
    bool projectDetection = true;
    // Hours, unlike the two intervals above: 2.0 here is 7200 seconds, so convert it before
    // comparing it with a time in seconds.
    double idleThresholdHours = 2.0;
    std::vector<AlertRule> alertRules = AlertRule::defaults();
    bool notificationsEnabled = true;
    OrganizeGrouping organizerGrouping = OrganizeGrouping::kind;
    std::string popoverTab = "overview";
    bool popoverListLayout = false;
    bool diagnosticsLogging = false;
    bool hasOnboarded = false;
    bool checkForUpdates = true;

    // Compares field by field, with the lists element by element, so the same rules in another
    // order make two values differ. A field added later takes part by itself, provided its type
    // has ==.
    bool operator==(const Preferences&) const = default;
};

} // namespace quillmere
