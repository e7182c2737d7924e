#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "Engine/SamplingSettings.h"
#include "Platform/Linux/Env.h"
#include "Settings/SettingKeys.h"

class QSettings;

namespace quillmere {

// The user's preferences, one key each in the settings file (INI text, by default
// ~/.config/Quillmere/Quillmere.conf). Every assignment is written at once, equal or not; a signal
// tells only of a real change. Values are read strictly: a value of the wrong form or outside the
// range the settings offer, hand-edited or not, reads as the default.
// The file is read and written only while it is a regular file (or a link to one) or missing: a
// FIFO, a device or a folder in its place leaves the settings in memory for the rest of the run,
// and a file over kMaxFileBytes is set aside (renamed ".too-large") so the defaults apply; either
// is said once on stderr. Main thread only.
class AppSettings final : public QObject {
    Q_OBJECT
public:
    // The range the settings offer for keeping history; a stored value outside it is the default.
    static constexpr int64_t kMinRetentionDays = 1;
    static constexpr int64_t kMaxRetentionDays = 90;
    // Far beyond any real settings file; a larger one would hold up the start.
    static constexpr int64_t kMaxFileBytes = 1 << 20;

    // The user's own file.
    explicit AppSettings(QObject* parent = nullptr);
    // Another file in the same format (tests, tools).
    explicit AppSettings(const QString& fileName, QObject* parent = nullptr);
    ~AppSettings() override;

    // $XDG_CONFIG_HOME/Quillmere/Quillmere.conf, where QSettings("Quillmere", "Quillmere") keeps it.
    static QString defaultFileName(const Env& env = Env::current());
    QString fileName() const;
    // False once the settings are kept in memory only.
    bool isPersistent() const { return store_ != nullptr; }

    const Preferences& values() const { return v_; }

    MenuBarLayout menuBarLayout() const { return v_.menuBarLayout; }
    const std::vector<MenuBarItemConfig>& menuBarItems() const { return v_.menuBarItems; }
    TemperatureSource temperatureSource() const { return v_.temperatureSource; }
    AppearanceMode appearance() const { return v_.appearance; }
    TemperatureUnit temperatureUnit() const { return v_.temperatureUnit; }
    RateUnit rateUnit() const { return v_.rateUnit; }
    CPUScale cpuScale() const { return v_.cpuScale; }
    bool showInDock() const { return v_.showInDock; }
    double backgroundInterval() const { return v_.backgroundInterval; }
    double foregroundInterval() const { return v_.foregroundInterval; }
    int64_t retentionDays() const { return v_.retentionDays; }
    bool includeSystemProcesses() const { return v_.includeSystemProcesses; }
    bool perProcessNetwork() const { return v_.perProcessNetwork; }
    bool projectDetection() const { return v_.projectDetection; }
    double idleThresholdHours() const { return v_.idleThresholdHours; }
    const std::vector<AlertRule>& alertRules() const { return v_.alertRules; }
    bool notificationsEnabled() const { return v_.notificationsEnabled; }
    OrganizeGrouping organizerGrouping() const { return v_.organizerGrouping; }
    const std::string& popoverTab() const { return v_.popoverTab; }
    bool popoverListLayout() const { return v_.popoverListLayout; }
    bool diagnosticsLogging() const { return v_.diagnosticsLogging; } // read at start only
    bool hasOnboarded() const { return v_.hasOnboarded; }
    bool checkForUpdates() const { return v_.checkForUpdates; }

    void setMenuBarLayout(MenuBarLayout value);
    void setMenuBarItems(const std::vector<MenuBarItemConfig>& value);
    void setTemperatureSource(TemperatureSource value);
    void setAppearance(AppearanceMode value);
    void setTemperatureUnit(TemperatureUnit value);
    void setRateUnit(RateUnit value);
    void setCpuScale(CPUScale value);
    void setShowInDock(bool value);
    void setBackgroundInterval(double seconds);
    void setForegroundInterval(double seconds);
    void setRetentionDays(int64_t days);
    void setIncludeSystemProcesses(bool value);
    void setPerProcessNetwork(bool value);
    void setProjectDetection(bool value);
    void setIdleThresholdHours(double hours);
    void setAlertRules(const std::vector<AlertRule>& value);
    void setNotificationsEnabled(bool value);
    void setOrganizerGrouping(OrganizeGrouping value);
    void setPopoverTab(const std::string& value);
    void setPopoverListLayout(bool value);
    void setHasOnboarded(bool value);
    void setCheckForUpdates(bool value);

    // What the engine samples with; the idle threshold in seconds.
    SamplingSettings samplingSettings() const;

    // Removes every stored key but the first-run flag, the crash-report mark and the window's
    // geometry, and assigns the defaults (signalling what changed). The organizer grouping and the
    // popover tab lose their keys but keep their values until the next launch.
    void resetAll();

    // Assigns a preference from the text its key holds in the file (`"bits"` for "rateUnit", `10`
    // for "backgroundInterval"), read as the file is read. False for an unknown or read-only key.
    bool assignStored(const QString& key, const QString& text);

    // "lastHandledCrashTimestamp": seconds since 1970 of the newest crash report offered, or of the
    // first launch; 0 when never stored or not a finite number. Stored so it reads back exactly.
    double lastHandledCrashTimestamp() const;
    void setLastHandledCrashTimestamp(double seconds);

    // Keys other parts keep in the same file ("sidebarVisible", the window's geometry…).
    QVariant storedValue(const QString& key) const;
    void writeValue(const QString& key, const QVariant& value);
    // Only "true" and "false" (or a stored boolean) are booleans.
    static std::optional<bool> strictBool(const QVariant& value);

signals:
    void menuBarLayoutChanged();
    void menuBarItemsChanged();
    void temperatureSourceChanged();
    void appearanceChanged();
    void temperatureUnitChanged();
    void rateUnitChanged();
    void cpuScaleChanged();
    void showInDockChanged();
    void backgroundIntervalChanged();
    void foregroundIntervalChanged();
    void retentionDaysChanged();
    void includeSystemProcessesChanged();
    void perProcessNetworkChanged();
    void projectDetectionChanged();
    void idleThresholdHoursChanged();
    void alertRulesChanged();
    void notificationsEnabledChanged();
    void organizerGroupingChanged();
    void popoverTabChanged();
    void popoverListLayoutChanged();
    void hasOnboardedChanged();
    void checkForUpdatesChanged();

private:
    using Raw = std::optional<QString>;
    struct Preference {
        const char* key;
        std::function<void(const Raw&)> assign; // reads the text (absent: the default) and assigns it
        bool writable = true;
    };

    void buildTable();
    void openStore();
    // Whether the file may be read and written now; sets a large one aside, or else moves the
    // settings to memory.
    bool fileUsable();
    void keepInMemory(const std::string& why);
    bool writesToFile();
    QStringList storedKeys() const;
    void load();
    Raw storedText(const char* key) const;
    void write(const char* key, const QVariant& value);
    void writeJSON(const char* key, const std::string& json);
    template <typename T>
    void update(T& field, const T& value, void (AppSettings::*changed)());
    void copyUnitsToFormatters() const;

    QString fileName_;
    std::unique_ptr<QSettings> store_; // absent: kept in memory_
    QVariantMap memory_;
    Preferences v_;
    std::vector<Preference> table_; // in the order the file is read
    bool loading_ = false;           // reading the file: nothing is written or signalled
};

} // namespace quillmere
