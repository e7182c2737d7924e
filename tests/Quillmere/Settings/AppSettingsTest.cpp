/*
 * Checks the persistent settings store against real files in temporary directories: how stored
 * text is parsed, clamped or replaced by defaults, what a setter writes and signals, and which
 * kinds of file are refused. A store loads its file when it is constructed, so the tests build one
 * on a prepared path, then reopen it or look at the file to see what was saved. Construction and
 * the unit setters also update the process-wide Formatters values, state that outlives a single
 * store and is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include <sys/stat.h>

#include <QSettings>

#include "Platform/Linux/FileRead.h"
#include "Settings/AppSettings.h"
#include "support/SettingsGuard.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// A settings file as a person might have edited it.
QString confWith(const test::TempDir& dir, const std::string& name, const std::string& lines) {
    // The lines go into the file verbatim, so a caller supplies any INI escaping itself, such as
    // the backslashes before the quotes of a JSON string.
    return QString::fromStdString(dir.write(name + ".conf", "[General]\n" + lines + "\n"));
}

} // namespace

TEST(AppSettings, EmptyStoreGivesEveryDefault) {
    test::TempDir dir;
    // The shared units start at values other than the defaults, so the checks further down pass
    // only if constructing the store overwrites them.
    Formatters::temperatureUnit = TemperatureUnit::fahrenheit;
    Formatters::rateUnit = RateUnit::bits;
    Formatters::cpuScale = CPUScale::perMac;

    // The path is named but no file is created: a missing file counts as an empty store.
    const QString file = QString::fromStdString(dir / "Quillmere.conf");
    AppSettings settings(file);
    EXPECT_EQ(settings.values(), Preferences{});
    EXPECT_EQ(settings.menuBarItems(), MenuBarItemConfig::defaults());
    EXPECT_EQ(settings.alertRules(), AlertRule::defaults());
    EXPECT_EQ(settings.menuBarLayout(), MenuBarLayout::combined);
    EXPECT_EQ(settings.popoverTab(), "overview");
    EXPECT_EQ(settings.retentionDays(), 30);
    EXPECT_TRUE(settings.checkForUpdates());
    EXPECT_EQ(settings.samplingSettings(), SamplingSettings{});

    EXPECT_EQ(Formatters::temperatureUnit.load(), TemperatureUnit::celsius);
    EXPECT_EQ(Formatters::rateUnit.load(), RateUnit::bytes);
    EXPECT_EQ(Formatters::cpuScale.load(), CPUScale::perCore);
    EXPECT_FALSE(std::filesystem::exists(file.toStdString())) << "reading writes nothing";
}

// Two policies meet in this table. A value with no usable reading gives the default, while an
// interval that is finite but out of range is clamped to the nearest bound, so -3 becomes 0.5.
// retentionDays does not clamp: 91 reads as 30, not 90.
TEST(AppSettings, OddStoredValuesReadAsDefaultsOrWithinRange) {
    test::TempDir dir;
    const Preferences d;
    using Check = std::function<void(const AppSettings&)>;
    struct Case { std::string lines; Check check; };
    // Numbers the files 0.conf, 1.conf and so on, so no case reads a file, or a QSettings cache
    // entry, left by the one before.
    int n = 0;
    for (const auto& c : std::vector<Case>{
             // An empty tray list gets every metric, all off, in case order: the tray shows none.
             {"menuBarItems=[]",
              [](const AppSettings& s) {
                  EXPECT_EQ(s.menuBarItems(), MenuBarItemConfig::withEveryMetric({}));
                  for (const auto& item : s.menuBarItems()) EXPECT_FALSE(item.enabled);
              }},
             {R"(menuBarItems="[{\"metric\":\"cpu\",\"enabled\":true,\"style\":\"value\"}]")",
              [](const AppSettings& s) { EXPECT_EQ(s.menuBarItems(), MenuBarItemConfig::defaults()); }},
             // One rule that does not decode throws the whole list away.
             {R"(alertRules="[{\"kind\":\"lowStorage\",\"enabled\":false,\"threshold\":5,\"window\":0,\"cooldown\":60,\"notify\":false},{\"kind\":\"nope\",\"enabled\":true,\"threshold\":1,\"window\":0,\"cooldown\":0,\"notify\":true}]")",
              [](const AppSettings& s) { EXPECT_EQ(s.alertRules(), AlertRule::defaults()); }},
             {"alertRules=[]", [](const AppSettings& s) { EXPECT_EQ(s.alertRules(), AlertRule::defaults()); }},
             // Own rules first, the missing kinds after them from the defaults; a negative cooldown
             // would fire on every tick, so it reads as none.
             {R"(alertRules="[{\"kind\":\"lowStorage\",\"enabled\":false,\"threshold\":5,\"window\":-1,\"cooldown\":-60,\"notify\":false}]")",
              [](const AppSettings& s) {
                  ASSERT_EQ(s.alertRules().size(), allAlertKinds.size());
                  // The window of -1 and the cooldown of -60 both read as 0, while the kind, the
                  // off switch and the threshold of 5 are kept as stored.
                  EXPECT_EQ(s.alertRules()[0], (AlertRule{AlertKind::lowStorage, false, 5, 0, 0, false}));
                  EXPECT_EQ(s.alertRules()[1], AlertRule::defaults()[0]);
                  // The stored rule already covers lowStorage, so its own default is skipped. The
                  // appended defaults therefore end at index 11, although the list goes on to
                  // index 12, which the restart test uses.
                  EXPECT_EQ(s.alertRules().back(), AlertRule::defaults()[11]);
              }},
             {"organizerGrouping=kindAndMonth",
              [](const AppSettings& s) { EXPECT_EQ(s.organizerGrouping(), OrganizeGrouping::kind); }},
             {R"(organizerGrouping="By kind, then month")",
              [](const AppSettings& s) { EXPECT_EQ(s.organizerGrouping(), OrganizeGrouping::kindAndMonth); }},
             // Unquoted, the comma makes a list: not a text.
             {"organizerGrouping=By kind, then month",
              [](const AppSettings& s) { EXPECT_EQ(s.organizerGrouping(), OrganizeGrouping::kind); }},
             {"retentionDays=thirty", [](const AppSettings& s) { EXPECT_EQ(s.retentionDays(), 30); }},
             {"retentionDays=7.5", [](const AppSettings& s) { EXPECT_EQ(s.retentionDays(), 30); }},
             // Outside the range the settings offer: the default, never a retention that deletes
             // history nobody chose to lose.
             {"retentionDays=0", [](const AppSettings& s) { EXPECT_EQ(s.retentionDays(), 30); }},
             {"retentionDays=-3", [](const AppSettings& s) { EXPECT_EQ(s.retentionDays(), 30); }},
             {"retentionDays=1e9", [](const AppSettings& s) { EXPECT_EQ(s.retentionDays(), 30); }},
             {"retentionDays=1000000000", [](const AppSettings& s) { EXPECT_EQ(s.retentionDays(), 30); }},
             {"retentionDays=91", [](const AppSettings& s) { EXPECT_EQ(s.retentionDays(), 30); }},
             {"retentionDays=1", [](const AppSettings& s) { EXPECT_EQ(s.retentionDays(), 1); }},
             {"retentionDays=90", [](const AppSettings& s) { EXPECT_EQ(s.retentionDays(), 90); }},
             {"backgroundInterval=fast\nforegroundInterval=nan",
              [](const AppSettings& s) {
                  // Text that is not a number and a NaN both give the defaults, 5 and 2. A NaN has
                  // to be caught apart from clamping, because its comparisons with the bounds are
                  // all false.
                  EXPECT_EQ(s.backgroundInterval(), 5);
                  EXPECT_EQ(s.foregroundInterval(), 2);
              }},
             {"backgroundInterval=-3\nforegroundInterval=0",
              [](const AppSettings& s) {
                  EXPECT_EQ(s.backgroundInterval(), 0.5);
                  EXPECT_EQ(s.foregroundInterval(), 0.5);
              }},
             {"backgroundInterval=1e9\nforegroundInterval=inf",
              [](const AppSettings& s) {
                  // A finite 1e9 is lowered to the upper bound of 3600, but infinity counts as
                  // unusable and gives the default 2.
                  EXPECT_EQ(s.backgroundInterval(), 3600);
                  EXPECT_EQ(s.foregroundInterval(), 2);
              }},
             {"backgroundInterval=12.5", [](const AppSettings& s) { EXPECT_EQ(s.backgroundInterval(), 12.5); }},
             {"idleThresholdHours=-1", [](const AppSettings& s) { EXPECT_EQ(s.idleThresholdHours(), 0); }},
             {"idleThresholdHours=nan",
              [](const AppSettings& s) { EXPECT_EQ(s.samplingSettings().idleServerThreshold, 7200); }},
             // Booleans are only "true" and "false".
             {"showInDock=1\nincludeSystemProcesses=yes\nperProcessNetwork=false\nhasOnboarded=TRUE",
              [](const AppSettings& s) {
                  // Of the four, only perProcessNetwork=false is accepted. The 1, yes and TRUE are
                  // ignored, which leaves the defaults: false, true and false.
                  EXPECT_FALSE(s.showInDock());
                  EXPECT_TRUE(s.includeSystemProcesses());
                  EXPECT_FALSE(s.perProcessNetwork());
                  EXPECT_FALSE(s.hasOnboarded());
              }},
             // Options are JSON strings of their exact raw value.
             {R"(menuBarLayout=\"separate\")",
              [](const AppSettings& s) { EXPECT_EQ(s.menuBarLayout(), MenuBarLayout::separate); }},
             {R"(menuBarLayout=\"Separate\"
rateUnit=bits
temperatureUnit=\"fahrenheit\"
cpuScale=5)",
              [](const AppSettings& s) {
                  // Each key is judged alone: the capital S, the missing quotes around bits and
                  // the number 5 fall back to defaults, while the well-formed fahrenheit beside
                  // them still applies.
                  EXPECT_EQ(s.menuBarLayout(), MenuBarLayout::combined);
                  EXPECT_EQ(s.rateUnit(), RateUnit::bytes);
                  EXPECT_EQ(s.temperatureUnit(), TemperatureUnit::fahrenheit);
                  EXPECT_EQ(s.cpuScale(), CPUScale::perCore);
                  EXPECT_EQ(Formatters::temperatureUnit.load(), TemperatureUnit::fahrenheit);
              }},
             {"popoverTab=somewhere", [](const AppSettings& s) { EXPECT_EQ(s.popoverTab(), "somewhere"); }},
         }) {
        SCOPED_TRACE(c.lines);
        AppSettings settings(confWith(dir, std::to_string(n++), c.lines));
        c.check(settings);
    }
}

TEST(AppSettings, WritesAtOnceInTheStoredFormsAndSignalsOnlyChanges) {
    test::SettingsGuard units;
    test::TempDir dir;
    const std::string file = dir / "Quillmere.conf";
    AppSettings settings(QString::fromStdString(file));
    int rateSignals = 0, intervalSignals = 0, rulesSignals = 0;
    std::vector<RateUnit> unitsSeen; // what an observer formats with when it hears of the change
    // The slot reads the shared unit at the moment of the signal. Since unitsSeen must come out as
    // bits, the setter has to update Formatters before it emits.
    QObject::connect(&settings, &AppSettings::rateUnitChanged, [&] {
        ++rateSignals;
        unitsSeen.push_back(Formatters::rateUnit.load());
    });
    QObject::connect(&settings, &AppSettings::backgroundIntervalChanged, [&] { ++intervalSignals; });
    QObject::connect(&settings, &AppSettings::alertRulesChanged, [&] { ++rulesSignals; });

    settings.setRateUnit(RateUnit::bits);
    settings.setBackgroundInterval(10);
    // Read from disk while the store is still open, so the setters cannot leave the write to its
    // destructor. The keys come out sorted, not in the order they were set; the number is bare,
    // and the option is a JSON string whose quotes QSettings escapes.
    EXPECT_EQ(FileRead::file(file).value_or("<missing>"), "[General]\nbackgroundInterval=10\nrateUnit=\\\"bits\\\"\n");
    EXPECT_EQ(Formatters::rateUnit.load(), RateUnit::bits);

    // The same value again: written (the key is present) but not signalled.
    settings.setRateUnit(RateUnit::bits);
    // The store already holds the default rules, so this must stay silent, yet it still puts the
    // alertRules key in the file.
    settings.setAlertRules(AlertRule::defaults());
    EXPECT_EQ(rateSignals, 1);
    EXPECT_EQ(unitsSeen, std::vector<RateUnit>{RateUnit::bits});
    EXPECT_EQ(intervalSignals, 1);
    EXPECT_EQ(rulesSignals, 0);
    QSettings raw(QString::fromStdString(file), QSettings::NativeFormat);
    EXPECT_EQ(raw.value("alertRules").toString().toStdString(), AlertRule::encodeList(AlertRule::defaults()));

    auto rules = AlertRule::defaults();
    rules[3].enabled = false;
    settings.setAlertRules(rules);
    EXPECT_EQ(rulesSignals, 1);
}

// Every key written by one run reads back the same in the next, from the file's text alone.
TEST(AppSettings, EveryKeyRoundTripsThroughARestart) {
    test::SettingsGuard units;
    test::TempDir dir;
    // With the home and the XDG config directory apart, the path check shows that the latter
    // decides where the file goes.
    const Env env = Env::make(dir / "home", "", dir / "xdg-config");
    const QString file = AppSettings::defaultFileName(env);
    EXPECT_EQ(file.toStdString(), dir / "xdg-config/Quillmere/Quillmere.conf");

    Preferences changed;
    {
        AppSettings first(file);
        first.setMenuBarLayout(MenuBarLayout::separate);
        auto items = MenuBarItemConfig::defaults();
        // Swapping two entries tests that the order of the list is saved as well as its contents;
        // the alert rules get the same treatment below.
        std::swap(items[0], items[7]);
        items[1].style = MenuItemStyle::graph;
        first.setMenuBarItems(items);
        first.setTemperatureSource(TemperatureSource::hottest);
        first.setAppearance(AppearanceMode::dark);
        first.setTemperatureUnit(TemperatureUnit::fahrenheit);
        first.setRateUnit(RateUnit::bits);
        first.setCpuScale(CPUScale::perMac);
        first.setShowInDock(true);
        first.setBackgroundInterval(7.25);
        first.setForegroundInterval(1.5);
        first.setRetentionDays(90);
        first.setIncludeSystemProcesses(false);
        first.setPerProcessNetwork(false);
        first.setProjectDetection(false);
        first.setIdleThresholdHours(1.5);
        auto rules = AlertRule::defaults();
        rules[2].threshold = 2.75;
        rules[5].notify = false;
        std::swap(rules[0], rules[12]);
        first.setAlertRules(rules);
        first.setNotificationsEnabled(false);
        first.setOrganizerGrouping(OrganizeGrouping::kindAndMonth);
        first.setPopoverTab("dev");
        first.setPopoverListLayout(true);
        first.setHasOnboarded(true);
        first.setCheckForUpdates(false);
        changed = first.values();
        // The setting is in hours and the sampling threshold in seconds: 1.5 * 3600 = 5400.
        EXPECT_EQ(first.samplingSettings().idleServerThreshold, 5400);
    }
    // A copy of the file under a new name is read from its text, not from this process's cache.
    const std::string copy = dir / "restart.conf";
    std::filesystem::copy_file(file.toStdString(), copy);
    AppSettings second(QString::fromStdString(copy));
    Preferences expected = changed;
    expected.diagnosticsLogging = false;
    EXPECT_EQ(second.values(), expected);
    EXPECT_EQ(Formatters::cpuScale.load(), CPUScale::perMac);
}

// A reset has three outcomes, checked in turn: ordinary settings return to their defaults and are
// written out, a few choices leave the file but keep their value for this run, and the keys that
// must survive are left alone.
TEST(AppSettings, ResetKeepsTheFirstRunFlagCrashMarkAndWindow) {
    test::TempDir dir;
    const QString file = confWith(dir, "reset", R"(hasOnboarded=true
lastHandledCrashTimestamp=1714521600
QuillmereMainWindow=@ByteArray(\x1\x2)
sidebarVisible=false
diagnosticsLogging=true
organizerGrouping="By kind, then month"
popoverTab=apps
rateUnit=\"bits\"
retentionDays=7
NSWindowFrame=1)");
    AppSettings settings(file);
    // Makes sure the stored values were really loaded; on a store that had the defaults all along,
    // the checks after the reset would prove little.
    ASSERT_EQ(settings.rateUnit(), RateUnit::bits);
    ASSERT_TRUE(settings.diagnosticsLogging());
    // rateUnit starts away from its default and menuBarLayout is not in the file, so the reset
    // must signal the first once and the second not at all.
    int rateSignals = 0, layoutSignals = 0;
    QObject::connect(&settings, &AppSettings::rateUnitChanged, [&] { ++rateSignals; });
    QObject::connect(&settings, &AppSettings::menuBarLayoutChanged, [&] { ++layoutSignals; });

    settings.resetAll();
    EXPECT_EQ(rateSignals, 1);
    EXPECT_EQ(layoutSignals, 0);
    EXPECT_EQ(settings.rateUnit(), RateUnit::bytes);
    EXPECT_EQ(Formatters::rateUnit.load(), RateUnit::bytes);
    EXPECT_EQ(settings.retentionDays(), 30);
    // Kept in memory, gone from the file.
    EXPECT_EQ(settings.organizerGrouping(), OrganizeGrouping::kindAndMonth);
    EXPECT_EQ(settings.popoverTab(), "apps");
    EXPECT_TRUE(settings.hasOnboarded());

    QSettings raw(file, QSettings::NativeFormat);
    for (const char* kept : {"hasOnboarded", "lastHandledCrashTimestamp", "QuillmereMainWindow", "NSWindowFrame"})
        EXPECT_TRUE(raw.contains(kept)) << kept;
    for (const char* gone : {"sidebarVisible", "diagnosticsLogging", "organizerGrouping", "popoverTab"})
        EXPECT_FALSE(raw.contains(gone)) << gone;
    EXPECT_EQ(raw.value("QuillmereMainWindow").toByteArray(), QByteArray("\x01\x02"));
    // The defaults are written again.
    EXPECT_EQ(raw.value("retentionDays").toString(), "30");

    // A new store sees just what the file still holds: the grouping falls back to kind, while the
    // first-run flag survives.
    AppSettings next(file);
    EXPECT_EQ(next.organizerGrouping(), OrganizeGrouping::kind);
    EXPECT_FALSE(next.diagnosticsLogging());
    EXPECT_TRUE(next.hasOnboarded());
}

TEST(AppSettings, AssignStoredReadsTextAsTheFileIs) {
    test::SettingsGuard units;
    test::TempDir dir;
    AppSettings settings(QString::fromStdString(dir / "Quillmere.conf"));
    // The text is given as the file holds it once the INI escaping is removed, so an option still
    // carries its JSON quotes.
    EXPECT_TRUE(settings.assignStored("temperatureUnit", R"("fahrenheit")"));
    // True means that the key was accepted, not that the value was usable: nan is taken here and
    // then reads as the default 2.
    EXPECT_TRUE(settings.assignStored("foregroundInterval", "nan"));
    EXPECT_EQ(settings.temperatureUnit(), TemperatureUnit::fahrenheit);
    EXPECT_EQ(settings.foregroundInterval(), 2);
    // Refused although it is a key that a store reads from its file, as the reset test shows; an
    // unknown key gets the same answer.
    EXPECT_FALSE(settings.assignStored("diagnosticsLogging", "true"));
    EXPECT_FALSE(settings.assignStored("noSuchKey", "1"));
}

TEST(AppSettings, HandledCrashTimeReadsBackExactly) {
    test::TempDir dir;
    const QString file = confWith(dir, "crash", "lastHandledCrashTimestamp=not a number");
    {
        AppSettings settings(file);
        EXPECT_EQ(settings.lastHandledCrashTimestamp(), 0);
        // Doubles of this size are about 2.4e-7 apart, so the fraction needs 17 significant digits
        // to be sure of coming back as the same number.
        settings.setLastHandledCrashTimestamp(1767225600.1234567);
    }
    AppSettings reread(file);
    EXPECT_EQ(reread.lastHandledCrashTimestamp(), 1767225600.1234567); // every bit, not a rounded print
    // The next double above the whole second is larger by about 0.00000024. Printed with 15 or 16
    // digits it would collapse to 1767225600, so a shortened print would fail here.
    reread.setLastHandledCrashTimestamp(std::nextafter(1767225600.0, 2e9));
    EXPECT_EQ(AppSettings(file).lastHandledCrashTimestamp(), std::nextafter(1767225600.0, 2e9));
}

// Only a regular file (or a link to one) is read and written. A FIFO would block the start, and
// writing by rename through a link to a device would replace the device node.
TEST(AppSettings, SpecialFilesLeaveTheSettingsInMemory) {
    test::TempDir dir;
    const std::string real = dir.write("dotfiles/Quillmere.conf", "[General]\nretentionDays=7\n");
    std::filesystem::create_symlink(real, dir / "linked.conf");
    // Beside a link to a regular file, which is accepted, the setup makes five paths that are not:
    // a FIFO, links to a FIFO and to a device, a dangling link and a folder.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "fifo", dir / "to-fifo.conf");
    ASSERT_EQ(::mkfifo((dir / "fifo.conf").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir / "to-device.conf");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling.conf");
    dir.mkdir("folder.conf");

    {
        AppSettings linked(QString::fromStdString(dir / "linked.conf"));
        EXPECT_TRUE(linked.isPersistent());
        EXPECT_EQ(linked.retentionDays(), 7);
        // Written through the link. Replacing the link itself by rename would leave a plain file
        // in its place and the target still at 7.
        linked.setRetentionDays(14);
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "linked.conf")) << "the link stays, its target is written";
        EXPECT_EQ(AppSettings(QString::fromStdString(real)).retentionDays(), 14);
    }
    for (const std::string name : {"fifo.conf", "to-fifo.conf", "to-device.conf", "dangling.conf", "folder.conf"}) {
        SCOPED_TRACE(name);
        // Opening a FIFO for reading waits for a writer, so a store that did so would hang here
        // instead of failing a check.
        AppSettings settings(QString::fromStdString(dir / name));
        EXPECT_FALSE(settings.isPersistent());
        EXPECT_EQ(settings.values(), Preferences{});
        settings.setRetentionDays(9);
        settings.writeValue(QStringLiteral("sidebarVisible"), false);
        EXPECT_EQ(settings.retentionDays(), 9);
        EXPECT_EQ(settings.storedValue(QStringLiteral("sidebarVisible")), QVariant(false)) << "kept in memory";
    }
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere")) << "a dangling link creates nothing";
    EXPECT_FALSE(std::filesystem::exists(dir / "Quillmere.conf.lock"));

    // A file swapped for a FIFO while running: the next write keeps everything in memory instead
    // of reading the FIFO again.
    const std::string swapped = dir.write("swapped.conf", "[General]\nretentionDays=5\n");
    AppSettings settings(QString::fromStdString(swapped));
    std::filesystem::remove(swapped);
    ASSERT_EQ(::mkfifo(swapped.c_str(), 0600), 0);
    // The setter is what discovers the swap: the kind of file has to be checked again at the
    // write, not just at construction.
    settings.setShowInDock(true);
    EXPECT_FALSE(settings.isPersistent());
    EXPECT_EQ(settings.retentionDays(), 5);
    EXPECT_EQ(settings.storedValue(QStringLiteral("retentionDays")).toString(), "5") << "what was read stays";
    EXPECT_TRUE(std::filesystem::is_fifo(swapped));
}

// A settings file far larger than any real one is set aside whole and the defaults apply, instead
// of a start held up for seconds and hundreds of megabytes.
TEST(AppSettings, AHugeFileIsSetAside) {
    test::TempDir dir;
    // retentionDays=7 stands first, where a reader that stopped at the limit would still find it;
    // the checks below expect the default instead.
    std::string huge = "[General]\nretentionDays=7\nfiller=";
    // The filler alone is as long as the limit, so the text before it is what takes the file over.
    huge.append(static_cast<size_t>(AppSettings::kMaxFileBytes), 'x');
    const std::string file = dir.write("Quillmere.conf", huge + "\n");
    {
        AppSettings settings(QString::fromStdString(file));
        // The oversized file is moved out of the way, so the path is free and the store can go on
        // saving to it.
        EXPECT_TRUE(settings.isPersistent());
        EXPECT_EQ(settings.values(), Preferences{});
        settings.setRetentionDays(3);
    }
    EXPECT_EQ(std::filesystem::file_size(file + ".too-large"), huge.size() + 1) << "kept whole";
    EXPECT_LT(std::filesystem::file_size(file), 1024u);
    EXPECT_EQ(AppSettings(QString::fromStdString(file)).retentionDays(), 3);
}
