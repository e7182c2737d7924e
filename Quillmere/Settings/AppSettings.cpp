/*
 * Keeps the preferences in memory and mirrors them to an INI file through QSettings, or to a map
 * when the file cannot be used. A table pairs each key with a function that turns stored text into
 * a value and, for all but one entry, hands it to the public setter; load(), resetAll() and
 * assignStored() all go through it. A setter first writes, then updates the field and signals a
 * change. While loading_ is set, the same setters neither write nor signal. The file is checked
 * again before each write, and a failed check moves everything to memory_ for good.
 */
#include "Settings/AppSettings.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <variant>

#include <sys/stat.h>

#include <fmt/format.h>

#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/SetAside.h"

namespace quillmere {

namespace {

namespace K = SettingKeys;

// Exact, lower-case text only: "True", "1" and "yes" give no value, which readBool turns into the
// default.
std::optional<bool> parseBool(const std::optional<QString>& raw) {
    if (!raw) return std::nullopt;
    if (*raw == QLatin1String("true")) return true;
    if (*raw == QLatin1String("false")) return false;
    return std::nullopt;
}

bool readBool(const std::optional<QString>& raw, bool fallback) { return parseBool(raw).value_or(fallback); }

// NaN and infinities read as numbers here; the callers' ranges turn them into defaults.
double readDouble(const std::optional<QString>& raw, double fallback) {
    if (!raw) return fallback;
    bool ok = false;
    const double value = raw->toDouble(&ok);
    // Text that is not wholly a number, such as "5s", gives the fallback.
    return ok ? value : fallback;
}

// Base 10 and whole numbers only: "7.5", "0x10" or a number too big for 64 bits gives the
// fallback.
int64_t readInteger(const std::optional<QString>& raw, int64_t fallback) {
    if (!raw) return fallback;
    bool ok = false;
    const qlonglong value = raw->toLongLong(&ok, 10);
    return ok ? static_cast<int64_t>(value) : fallback;
}

// An option is kept as one JSON string holding its raw value.
template <typename E>
E readOption(const std::optional<QString>& raw, E fallback, std::optional<E> (*parse)(std::string_view)) {
    if (!raw) return fallback;
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    // The quotes belong to the form: "bits" with them is a JSON string, while a bare bits is
    // discarded and a bare 5 is no string; both give the fallback, as does a name that parse does
    // not know.
    const auto json = nlohmann::json::parse(raw->toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_string()) return fallback;
    return parse(json.get_ref<const std::string&>()).value_or(fallback);
}

// The counterpart of readOption: the name bits is written with its JSON quotes around it.
std::string optionJSON(std::string_view rawValue) { return nlohmann::json(std::string(rawValue)).dump(); }

// Absent and undecodable lists both start from the defaults. Stored rules are sanitized and keep
// their order; then each default whose kind is not among them is added at the end, so a list saved
// without some kind still gains a rule for it.
std::vector<AlertRule> readRules(const std::optional<QString>& raw) {
    std::optional<std::vector<AlertRule>> stored;
    if (raw) stored = AlertRule::decodeList(raw->toStdString());
    std::vector<AlertRule> rules = stored.value_or(AlertRule::defaults());
    for (auto& rule : rules) rule = rule.sanitized();
    for (const auto& fallback : AlertRule::defaults()) {
        const bool present =
            std::any_of(rules.begin(), rules.end(), [&](const AlertRule& r) { return r.kind == fallback.kind; });
        if (!present) rules.push_back(fallback);
    }
    return rules;
}

// An absent list and one that cannot be decoded both become the defaults before withEveryMetric
// sees them.
std::vector<MenuBarItemConfig> readMenuItems(const std::optional<QString>& raw) {
    std::optional<std::vector<MenuBarItemConfig>> stored;
    if (raw) stored = MenuBarItemConfig::decodeList(raw->toStdString());
    return MenuBarItemConfig::withEveryMetric(stored.value_or(MenuBarItemConfig::defaults()));
}

// A stored retention outside what the settings offer would delete history the user never chose
// to lose (0 and negatives used to mean a day).
int64_t readRetention(const std::optional<QString>& raw, int64_t fallback) {
    // Both ends count: 1 and 90 are kept, while 0, -3 and 91 become the fallback rather than the
    // nearest limit.
    const int64_t days = readInteger(raw, fallback);
    return days >= AppSettings::kMinRetentionDays && days <= AppSettings::kMaxRetentionDays ? days : fallback;
}

enum class FileCheck { usable, tooLarge, unusable };

// Missing, or a regular file (also behind a link) of a sane size. QSettings would wait forever
// reading a FIFO, read a device as text and write by renaming over the link's target, so a
// device would be replaced; it also reads an existing lock file to judge whether it is stale.
FileCheck checkFile(const QString& fileName) {
    // The native calls need the file name in the bytes the file system uses. lstat looks at a link
    // itself rather than at its target, which is what lets a dangling link be told from a missing
    // file.
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info {};
    // A missing lock file makes lstat fail and passes; one that is a link, FIFO or folder rules
    // the settings file out.
    if (::lstat((path + ".lock").constData(), &info) == 0 && !S_ISREG(info.st_mode)) return FileCheck::unusable;
    if (::lstat(path.constData(), &info) != 0) return FileCheck::usable; // missing: made at the first write
    // A dangling link: writing would create whatever it names.
    if (S_ISLNK(info.st_mode) && ::stat(path.constData(), &info) != 0) return FileCheck::unusable;
    // For a link, the stat call above has overwritten info with the target's data, so this type
    // check and the size check below judge the target: a link to a folder ends here.
    if (!S_ISREG(info.st_mode)) return FileCheck::unusable;
    // Exactly kMaxFileBytes, 1,048,576 bytes, is still usable; one byte more is too large.
    return info.st_size > AppSettings::kMaxFileBytes ? FileCheck::tooLarge : FileCheck::usable;
}

void tell(const std::string& message) { std::fprintf(stderr, "Quillmere: %s\n", message.c_str()); }

// The main window's own key and the keys in the group below it are kept; the slash stops a longer
// name that merely begins the same way from matching.
bool keptOnReset(const QString& key) {
    return key.startsWith(QLatin1String("NS")) || key.startsWith(QLatin1String("Apple")) ||
           key == QLatin1String(K::hasOnboarded) || key == QLatin1String(K::lastHandledCrashTimestamp) ||
           key == QLatin1String(K::mainWindow) || key.startsWith(QLatin1String(K::mainWindow) + QLatin1Char('/'));
}

} // namespace

AppSettings::AppSettings(QObject* parent) : AppSettings(defaultFileName(), parent) {}

AppSettings::AppSettings(const QString& fileName, QObject* parent) : QObject(parent), fileName_(fileName) {
    // The order matters: load() walks the table and reads from the store, so both must exist by
    // then. If the file was refused, load() finds an empty memory_ and every preference gets its
    // default.
    buildTable();
    openStore();
    load();
}

// Defined here because the header only declares QSettings, and unique_ptr needs the full type to
// delete it.
AppSettings::~AppSettings() = default;

QString AppSettings::defaultFileName(const Env& env) {
    return QString::fromStdString(env.configHome) + QStringLiteral("/Quillmere/Quillmere.conf");
}

QString AppSettings::fileName() const { return fileName_; }

void AppSettings::openStore() {
    // When the check fails, store_ stays null and keepInMemory() has already said why.
    if (fileUsable()) store_ = std::make_unique<QSettings>(fileName_, QSettings::NativeFormat);
}

// Runs when the store is opened and again before each write. It has side effects: a large file is
// renamed, and any refusal ends in keepInMemory(), which drops store_.
bool AppSettings::fileUsable() {
    const std::string name = fileName_.toStdString();
    switch (checkFile(fileName_)) {
    case FileCheck::usable: return true;
    case FileCheck::tooLarge: {
        // The result holds either an error number or an optional new name. An error means the
        // large file is still in place, so the settings go to memory instead of touching it.
        const auto aside = SetAside::move(name, "too-large");
        if (const int* error = std::get_if<int>(&aside)) {
            keepInMemory(fmt::format("the settings file {} is larger than {} bytes and cannot be set aside ({}); "
                                     "settings are kept in memory and not saved.",
                                     name, kMaxFileBytes, errorText(*error)));
            return false;
        }
        // With no new name there is nothing to report, and the path counts as usable all the same.
        if (const auto& moved = std::get<std::optional<std::string>>(aside))
            tell(fmt::format("the settings file {} was larger than {} bytes; it is kept as {} and a new one is written.",
                             name, kMaxFileBytes, *moved));
        return true;
    }
    case FileCheck::unusable:
        keepInMemory(fmt::format("the settings file {} is not a regular file; settings are kept in memory and not saved.",
                                 name));
        return false;
    }
    return false;
}

// Reached once at most: afterwards nothing looks at the file again.
void AppSettings::keepInMemory(const std::string& why) {
    // What this run has read and set so far stays; nothing more goes to the file.
    if (store_)
        for (const QString& key : store_->allKeys()) memory_.insert(key, store_->value(key));
    // Dropped only after its keys were copied above. From here on isPersistent() is false and
    // writesToFile() returns before it looks at the file.
    store_.reset();
    tell(why);
}

// Asking can itself switch the storage: when the check fails, store_ is already gone on return.
// Callers must ask first and choose between store_ and memory_ afterwards.
bool AppSettings::writesToFile() {
    // Looked at before anything reaches QSettings: the file may have been replaced since, and
    // QSettings reads a changed file again whenever it writes, even from its destructor.
    return store_ && fileUsable();
}

QStringList AppSettings::storedKeys() const { return store_ ? store_->allKeys() : memory_.keys(); }

// Each entry reads the text strictly, falls back to the default and calls the setter, so file,
// reset and assignStored() follow the same rules. A new preference needs an entry here, or it is
// never loaded.
void AppSettings::buildTable() {
    auto add = [this](const char* key, std::function<void(const Raw&)> assign, bool writable = true) {
        table_.push_back({key, std::move(assign), writable});
    };
    // The entries that use these defaults capture them by copy, since table_ outlives this
    // function.
    const Preferences d;
    add(K::menuBarLayout, [=, this](const Raw& r) {
        setMenuBarLayout(readOption(r, d.menuBarLayout, menuBarLayoutFromString));
    });
    add(K::menuBarItems, [this](const Raw& r) { setMenuBarItems(readMenuItems(r)); });
    add(K::temperatureSource, [=, this](const Raw& r) {
        setTemperatureSource(readOption(r, d.temperatureSource, temperatureSourceFromString));
    });
    add(K::appearance, [=, this](const Raw& r) { setAppearance(readOption(r, d.appearance, appearanceModeFromString)); });
    add(K::temperatureUnit, [=, this](const Raw& r) {
        setTemperatureUnit(readOption(r, d.temperatureUnit, temperatureUnitFromString));
    });
    add(K::rateUnit, [=, this](const Raw& r) { setRateUnit(readOption(r, d.rateUnit, rateUnitFromString)); });
    add(K::cpuScale, [=, this](const Raw& r) { setCpuScale(readOption(r, d.cpuScale, cpuScaleFromString)); });
    add(K::showInDock, [=, this](const Raw& r) { setShowInDock(readBool(r, d.showInDock)); });
    // The engine acts on these: a hand-edited NaN, zero or negative interval must not spin it.
    add(K::backgroundInterval, [=, this](const Raw& r) {
        setBackgroundInterval(SamplingSettings::sanitizedInterval(readDouble(r, d.backgroundInterval),
                                                                  d.backgroundInterval));
    });
    add(K::foregroundInterval, [=, this](const Raw& r) {
        setForegroundInterval(SamplingSettings::sanitizedInterval(readDouble(r, d.foregroundInterval),
                                                                  d.foregroundInterval));
    });
    add(K::retentionDays, [=, this](const Raw& r) { setRetentionDays(readRetention(r, d.retentionDays)); });
    add(K::includeSystemProcesses,
        [=, this](const Raw& r) { setIncludeSystemProcesses(readBool(r, d.includeSystemProcesses)); });
    add(K::perProcessNetwork, [=, this](const Raw& r) { setPerProcessNetwork(readBool(r, d.perProcessNetwork)); });
    add(K::projectDetection, [=, this](const Raw& r) { setProjectDetection(readBool(r, d.projectDetection)); });
    add(K::idleThresholdHours, [=, this](const Raw& r) {
        setIdleThresholdHours(
            SamplingSettings::sanitizedThreshold(readDouble(r, d.idleThresholdHours), d.idleThresholdHours));
    });
    add(K::alertRules, [this](const Raw& r) { setAlertRules(readRules(r)); });
    add(K::notificationsEnabled,
        [=, this](const Raw& r) { setNotificationsEnabled(readBool(r, d.notificationsEnabled)); });
    add(K::organizerGrouping, [this](const Raw& r) {
        // Only the second raw value names the other case; anything else is the first.
        const bool byMonth = r && *r == QString::fromUtf8(toString(OrganizeGrouping::kindAndMonth));
        setOrganizerGrouping(byMonth ? OrganizeGrouping::kindAndMonth : OrganizeGrouping::kind);
    });
    // Any stored text is accepted as it is; only an absent key gives the default.
    add(K::popoverTab, [=, this](const Raw& r) { setPopoverTab(r ? r->toStdString() : d.popoverTab); });
    add(K::popoverListLayout, [=, this](const Raw& r) { setPopoverListLayout(readBool(r, d.popoverListLayout)); });
    // This preference has no setter: the entry fills the field directly, without a signal, and the
    // final false makes assignStored() refuse the key.
    add(
        K::diagnosticsLogging, [=, this](const Raw& r) { v_.diagnosticsLogging = readBool(r, d.diagnosticsLogging); },
        false);
    add(K::hasOnboarded, [=, this](const Raw& r) { setHasOnboarded(readBool(r, d.hasOnboarded)); });
    add(K::checkForUpdates, [=, this](const Raw& r) { setCheckForUpdates(readBool(r, d.checkForUpdates)); });
}

void AppSettings::load() {
    // Without the flag each setter would write back what was just read, replacing unreadable
    // entries in the file with defaults, and signal halfway through loading.
    loading_ = true;
    for (const auto& preference : table_) preference.assign(storedText(preference.key));
    loading_ = false;
    // The unit setters leave Formatters alone while loading, so the three units are copied once
    // all are read.
    copyUnitsToFormatters();
}

// Brings both sources to one form: a boolean set in this run turns into "true" or "false", just
// what parseBool accepts from the file.
AppSettings::Raw AppSettings::storedText(const char* key) const {
    const QVariant value = storedValue(QLatin1String(key));
    // The file gives text back; a value assigned in this process is still typed. A list (an
    // unquoted comma in the file) or anything else is no preference's form.
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    // A missing key arrives here as an invalid QVariant, and the absent text then stands for the
    // default.
    default:
        return std::nullopt;
    }
}

void AppSettings::write(const char* key, const QVariant& value) {
    if (loading_) return;
    writeValue(QLatin1String(key), value);
}

void AppSettings::writeJSON(const char* key, const std::string& json) { write(key, QString::fromStdString(json)); }

// The field is set before the signal goes out, so a slot that reads the getter sees the new value.
// The comparison has to come first, as it needs the old one.
template <typename T>
void AppSettings::update(T& field, const T& value, void (AppSettings::*changed)()) {
    const bool differs = !(field == value);
    field = value;
    if (differs && !loading_) emit(this->*changed)();
}

void AppSettings::copyUnitsToFormatters() const {
    Formatters::temperatureUnit = v_.temperatureUnit;
    Formatters::rateUnit = v_.rateUnit;
    Formatters::cpuScale = v_.cpuScale;
}

// The setters share this order: store, then update. A slot therefore finds the new value both in
// storage and in the getter.
void AppSettings::setMenuBarLayout(MenuBarLayout value) {
    writeJSON(K::menuBarLayout, optionJSON(toString(value)));
    update(v_.menuBarLayout, value, &AppSettings::menuBarLayoutChanged);
}

void AppSettings::setMenuBarItems(const std::vector<MenuBarItemConfig>& value) {
    writeJSON(K::menuBarItems, MenuBarItemConfig::encodeList(value));
    update(v_.menuBarItems, value, &AppSettings::menuBarItemsChanged);
}

void AppSettings::setTemperatureSource(TemperatureSource value) {
    writeJSON(K::temperatureSource, optionJSON(toString(value)));
    update(v_.temperatureSource, value, &AppSettings::temperatureSourceChanged);
}

void AppSettings::setAppearance(AppearanceMode value) {
    writeJSON(K::appearance, optionJSON(toString(value)));
    update(v_.appearance, value, &AppSettings::appearanceChanged);
}

void AppSettings::setTemperatureUnit(TemperatureUnit value) {
    writeJSON(K::temperatureUnit, optionJSON(toString(value)));
    // Observers format with the new unit as soon as they hear of it.
    if (!loading_) Formatters::temperatureUnit = value;
    update(v_.temperatureUnit, value, &AppSettings::temperatureUnitChanged);
}

void AppSettings::setRateUnit(RateUnit value) {
    writeJSON(K::rateUnit, optionJSON(toString(value)));
    // Observers format with the new unit as soon as they hear of it.
    if (!loading_) Formatters::rateUnit = value;
    update(v_.rateUnit, value, &AppSettings::rateUnitChanged);
}

void AppSettings::setCpuScale(CPUScale value) {
    writeJSON(K::cpuScale, optionJSON(toString(value)));
    // Observers format with the new unit as soon as they hear of it.
    if (!loading_) Formatters::cpuScale = value;
    update(v_.cpuScale, value, &AppSettings::cpuScaleChanged);
}

void AppSettings::setShowInDock(bool value) {
    write(K::showInDock, value);
    update(v_.showInDock, value, &AppSettings::showInDockChanged);
}

// Takes the number as given. The range check lies in the table entry for stored text, and
// samplingSettings() sanitizes once more for the engine, so callers should pass a sensible
// interval.
void AppSettings::setBackgroundInterval(double seconds) {
    write(K::backgroundInterval, seconds);
    update(v_.backgroundInterval, seconds, &AppSettings::backgroundIntervalChanged);
}

void AppSettings::setForegroundInterval(double seconds) {
    write(K::foregroundInterval, seconds);
    update(v_.foregroundInterval, seconds, &AppSettings::foregroundIntervalChanged);
}

void AppSettings::setRetentionDays(int64_t days) {
    // int64_t may be a plain long, for which QVariant's constructors are ambiguous; qlonglong has
    // its own and is among the types storedText() accepts.
    write(K::retentionDays, static_cast<qlonglong>(days));
    update(v_.retentionDays, days, &AppSettings::retentionDaysChanged);
}

void AppSettings::setIncludeSystemProcesses(bool value) {
    write(K::includeSystemProcesses, value);
    update(v_.includeSystemProcesses, value, &AppSettings::includeSystemProcessesChanged);
}

void AppSettings::setPerProcessNetwork(bool value) {
    write(K::perProcessNetwork, value);
    update(v_.perProcessNetwork, value, &AppSettings::perProcessNetworkChanged);
}

void AppSettings::setProjectDetection(bool value) {
    write(K::projectDetection, value);
    update(v_.projectDetection, value, &AppSettings::projectDetectionChanged);
}

void AppSettings::setIdleThresholdHours(double hours) {
    write(K::idleThresholdHours, hours);
    update(v_.idleThresholdHours, hours, &AppSettings::idleThresholdHoursChanged);
}

// Stored and kept as given: sanitizing and adding missing kinds happen in readRules(), so only for
// text that comes through the table.
void AppSettings::setAlertRules(const std::vector<AlertRule>& value) {
    writeJSON(K::alertRules, AlertRule::encodeList(value));
    update(v_.alertRules, value, &AppSettings::alertRulesChanged);
}

void AppSettings::setNotificationsEnabled(bool value) {
    write(K::notificationsEnabled, value);
    update(v_.notificationsEnabled, value, &AppSettings::notificationsEnabledChanged);
}

void AppSettings::setOrganizerGrouping(OrganizeGrouping value) {
    // Plain text without JSON quotes, unlike the other options, because its table entry compares
    // the raw text directly.
    write(K::organizerGrouping, QString::fromUtf8(toString(value)));
    update(v_.organizerGrouping, value, &AppSettings::organizerGroupingChanged);
}

void AppSettings::setPopoverTab(const std::string& value) {
    write(K::popoverTab, QString::fromStdString(value));
    update(v_.popoverTab, value, &AppSettings::popoverTabChanged);
}

void AppSettings::setPopoverListLayout(bool value) {
    write(K::popoverListLayout, value);
    update(v_.popoverListLayout, value, &AppSettings::popoverListLayoutChanged);
}

void AppSettings::setHasOnboarded(bool value) {
    write(K::hasOnboarded, value);
    update(v_.hasOnboarded, value, &AppSettings::hasOnboardedChanged);
}

void AppSettings::setCheckForUpdates(bool value) {
    write(K::checkForUpdates, value);
    update(v_.checkForUpdates, value, &AppSettings::checkForUpdatesChanged);
}

// The threshold is turned from hours into seconds, so 1.5 hours becomes 5400. The whole set is
// sanitized because the setters accept values unchecked.
SamplingSettings AppSettings::samplingSettings() const {
    return SamplingSettings{.backgroundInterval = v_.backgroundInterval,
                            .foregroundInterval = v_.foregroundInterval,
                            .includeSystemProcesses = v_.includeSystemProcesses,
                            .perProcessNetwork = v_.perProcessNetwork,
                            .idleServerThreshold = v_.idleThresholdHours * 3600,
                            .projectDetection = v_.projectDetection}
        .sanitized();
}

void AppSettings::resetAll() {
    // Asked once, before the keys are listed: a failed check moves them from store_ to memory_,
    // and the loop must remove them from the place they ended up in.
    const bool toFile = writesToFile();
    // The list is a copy, so removing keys does not disturb the loop.
    for (const QString& key : storedKeys()) {
        if (keptOnReset(key)) continue;
        if (toFile) store_->remove(key);
        else memory_.remove(key);
    }
    if (toFile) store_->sync();
    for (const auto& preference : table_) {
        const std::string_view key = preference.key;
        // Compares the text of the keys, not their addresses. Skipping matters for storage too:
        // the setters called below write each default back, so a skipped key that was removed
        // above stays absent from the file.
        if (key == K::organizerGrouping || key == K::popoverTab || key == K::diagnosticsLogging ||
            key == K::hasOnboarded)
            continue; // their values stay in memory
        // Absent text makes the entry assign its default, and the setter signals only if that
        // differs from the current value.
        preference.assign(std::nullopt);
    }
}

// True means the key was found and is writable, not that the text was well formed: "abc" for
// backgroundInterval assigns the default and still returns true. Outside loading, the value is
// written and signalled as from any setter.
bool AppSettings::assignStored(const QString& key, const QString& text) {
    for (const auto& preference : table_) {
        if (key != QLatin1String(preference.key)) continue;
        if (!preference.writable) return false;
        preference.assign(text);
        return true;
    }
    return false;
}

double AppSettings::lastHandledCrashTimestamp() const {
    const double value = readDouble(storedText(K::lastHandledCrashTimestamp), 0);
    // readDouble lets "inf" and "nan" through as numbers, so they are turned into 0 here.
    return std::isfinite(value) ? value : 0;
}

void AppSettings::setLastHandledCrashTimestamp(double seconds) {
    // The shortest text that reads back as the same double, whatever the locale.
    writeValue(QLatin1String(K::lastHandledCrashTimestamp), QString::fromStdString(fmt::format("{}", seconds)));
}

// A key that is not stored gives an invalid QVariant from either place.
QVariant AppSettings::storedValue(const QString& key) const {
    return store_ ? store_->value(key) : memory_.value(key);
}

void AppSettings::writeValue(const QString& key, const QVariant& value) {
    // If this very check gives up the file, memory_ already holds the earlier keys and the new
    // value joins them, so later reads find both.
    if (!writesToFile()) {
        memory_.insert(key, value);
        return;
    }
    store_->setValue(key, value);
    store_->sync(); // at once: nothing is saved at quit
}

// A number is refused even if it is 0 or 1. Text is accepted because a boolean read back from the
// file arrives as a string.
std::optional<bool> AppSettings::strictBool(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray) return std::nullopt;
    return parseBool(value.toString());
}

} // namespace quillmere

#include "moc_AppSettings.cpp"
