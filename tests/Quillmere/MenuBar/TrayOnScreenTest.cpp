// The program itself on an X server of the test's own, beside a real tray host (trayer): what the
// user sees of the tray item, the window coming up when the tray goes, and a start that never
// waits on a session-bus peer that does not answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>

#include <QProcess>

#include "MenuBar/PanelContrast.h"
#include "support/EndProcess.h"
#include "support/PrivateSessionBus.h"
#include "support/TempDir.h"
#include "support/VirtualDisplay.h"

using namespace quillmere;

namespace {

const QString kWatcherPeer = QStringLiteral(QUILLMERE_SOURCE_DIR "/tests/support/status-notifier-watcher");

// The program on the display with settings, history and runtime folder of its own.
class Program {
public:
    Program(const test::VirtualDisplay& display, const QStringList& arguments, const std::string& settings = {},
            const QString& sessionBus = {}) {
        QProcessEnvironment env = display.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir_.mkdir("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dir_.mkdir("data")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(dir_.mkdir("state")));
        const std::string runtime = dir_.mkdir("runtime");
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime));
        if (!sessionBus.isEmpty()) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
        dir_.mkdir("config/Quillmere");
        dir_.write("config/Quillmere/Quillmere.conf", "[General]\n" + settings + "\n");
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(QUILLMERE_APP), arguments);
        process_.waitForStarted(5000);
    }

    ~Program() { test::endProcess(process_, 5000); }

    bool running() const { return process_.state() == QProcess::Running; }
    // What the program has said so far, and how it ended if it has: a program that died at start
    // is only read and reaped by a wait.
    std::string output() {
        process_.waitForFinished(1000);
        std::string text = process_.readAllStandardError().toStdString();
        if (process_.state() == QProcess::NotRunning)
            text += process_.exitStatus() == QProcess::CrashExit
                        ? "\n(the program crashed)"
                        : "\n(the program ended with code " + std::to_string(process_.exitCode()) + ")";
        return text;
    }

private:
    test::TempDir dir_;
    QProcess process_;
};

// Asks until `found` gives a value or the time is up.
template <typename Find>
auto waitFor(Find found, double seconds) -> decltype(found()) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (auto value = found()) return value;
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<QRect> trayItem(const test::VirtualDisplay& display) {
    return display.window(QStringLiteral("quillmere"), 10, test::VirtualDisplay::kPanelHeight);
}

std::optional<QRect> mainWindow(const test::VirtualDisplay& display) {
    return display.window(QStringLiteral("quillmere"), 300, 10'000);
}

// The panel behind the item is its most common colour; the figures are what stands out most from it.
struct Contrast {
    double panel = 0;
    double strongest = 0; // the largest luminance difference of a pixel from the panel

    static Contrast of(const QImage& screen, const QRect& item) {
        std::map<QRgb, int> counts;
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = item.left(); x <= item.right(); ++x) ++counts[screen.pixel(x, y)];
        const QRgb panel = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        Contrast c{.panel = PanelContrast::luminance(panel & 0xffffff)};
        for (const auto& [rgb, n] : counts)
            c.strongest = std::max(c.strongest, std::abs(PanelContrast::luminance(rgb & 0xffffff) - c.panel));
        return c;
    }
};

} // namespace

// Outside the anonymous namespace: the parameterised tests derive from the fixture with external
// linkage.
struct PanelCase {
    uint32_t tint;
    bool darkScheme;
};

void PrintTo(const PanelCase& c, std::ostream* out) {
    *out << "tint " << std::hex << c.tint << std::dec << (c.darkScheme ? ", dark scheme" : ", light scheme");
}

class TrayOnScreen : public testing::TestWithParam<PanelCase> {};

// A light desktop under a dark panel drew dark figures on dark; a dark one on a light panel grey
// on light grey. Whatever the scheme, the figures must stand out from the panel they sit on.
TEST_P(TrayOnScreen, FiguresStandOutFromThePanel) {
    const PanelCase c = GetParam();
    test::VirtualDisplay display;
    if (!display.startTray(c.tint)) GTEST_SKIP() << display.problem();
    Program program(display, {QStringLiteral("--background")},
                    c.darkScheme ? "appearance=\"\\\"dark\\\"\"" : "appearance=\"\\\"light\\\"\"");
    ASSERT_TRUE(waitFor([&] { return trayItem(display); }, 30)) << "the item never showed in the tray: " << program.output();

    // Asked until the figures stand out: the colour is chosen once the tray has shown the item,
    // and the tray moves the item while it grows with its first figures.
    Contrast seen;
    waitFor(
        [&] {
            const auto item = trayItem(display);
            const QImage screen = display.grab();
            if (!item || screen.isNull() || !screen.rect().contains(*item)) return false;
            seen = Contrast::of(screen, *item);
            return seen.strongest >= 0.5;
        },
        30);
    EXPECT_EQ(seen.panel < 0.2, c.tint == 0x202020) << "the panel is not as tinted; luminance " << seen.panel;
    EXPECT_GE(seen.strongest, 0.5) << "figures barely differ from a panel of luminance " << seen.panel;
}

INSTANTIATE_TEST_SUITE_P(DarkAndLightPanels, TrayOnScreen,
                         testing::Values(PanelCase{0x202020, false}, PanelCase{0x202020, true},
                                         PanelCase{0xdddddd, false}, PanelCase{0xdddddd, true}),
                         [](const testing::TestParamInfo<PanelCase>& info) {
                             return std::string(info.param.tint == 0x202020 ? "DarkPanel" : "LightPanel") +
                                    (info.param.darkScheme ? "DarkScheme" : "LightScheme");
                         });

// Started in the background beside a tray, the program shows no window; when the tray host dies
// the window comes up, so the program never samples on with nothing on screen.
TEST(TrayHost, TheWindowOpensWhenTheTrayGoesAway) {
    test::VirtualDisplay display;
    if (!display.startTray(0x202020)) GTEST_SKIP() << display.problem();
    Program program(display, {QStringLiteral("--background")});
    ASSERT_TRUE(waitFor([&] { return trayItem(display); }, 30)) << program.output();
    EXPECT_FALSE(mainWindow(display));

    display.killTray();
    // An XEmbed tray is noticed gone at the next look, every five seconds.
    EXPECT_TRUE(waitFor([&] { return mainWindow(display); }, 30)) << program.output();
    EXPECT_TRUE(program.running());
}

// A StatusNotifier watcher that holds its name and never answers held the first window for the
// 25 s of the bus's own time-out. The window comes up without waiting on it.
TEST(TrayHost, AWatcherThatNeverAnswersDoesNotHoldUpTheWindow) {
    test::VirtualDisplay display;
    if (!display.problem().empty()) GTEST_SKIP() << display.problem();
    test::PrivateSessionBus bus;
    if (!bus.problem().empty()) GTEST_SKIP() << bus.problem();
    if (!bus.startPeer(QStringLiteral("/usr/bin/python3"), {kWatcherPeer, QStringLiteral("silent")},
                       QStringLiteral("org.kde.StatusNotifierWatcher")))
        GTEST_SKIP() << bus.problem();
    const auto started = std::chrono::steady_clock::now();
    Program program(display, {}, {}, bus.address());
    ASSERT_TRUE(waitFor([&] { return mainWindow(display); }, 60)) << program.output();
    // Far below the bus's 25 s, which the fault always took, and far above a slow start.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 20);
}
