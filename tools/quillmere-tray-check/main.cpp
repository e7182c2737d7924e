// Runs the real model and the tray items with their popover, for looking at them under a tray
// host before the program's launch sequence hosts them:
//   quillmere-tray-check [--temp] [--dark] [--layout combined|separate|iconOnly]
//                        [--metrics cpu,memory,network,...] [--rate bits] [--tab overview|apps|dev]
//                        [--click SECONDS[,SECONDS...]] [--right-click SECONDS] [--open SECONDS]
// --temp keeps settings and history in a temporary folder; --metrics switches on exactly those,
// in that order; --click and --right-click press the first item through the X server (xdotool);
// --open shows the popover without a click. Prints where the items are and every window request.

#include <QApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "App/AppModel.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"
#include "MenuBar/PopoverView.h"
#include "MenuBar/StatusBarController.h"

using namespace quillmere;

namespace {

std::string option(int argc, char** argv, const char* name, std::string fallback = {}) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
}

bool flag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

std::vector<MenuBarItemConfig> only(const std::string& list) {
    std::vector<MenuBarItemConfig> items;
    size_t start = 0;
    while (start <= list.size()) {
        const size_t comma = std::min(list.find(',', start), list.size());
        if (auto metric = menuMetricFromString(list.substr(start, comma - start)))
            items.push_back({.metric = *metric, .enabled = true});
        start = comma + 1;
    }
    return MenuBarItemConfig::withEveryMetric(items);
}

// Presses the first item where the X server has it, as a user would.
void press(StatusBarController& controller, int button) {
    const auto keys = controller.itemKeys();
    if (keys.empty()) return;
    // Created last, so leftmost: the first of the user's list.
    const QRect r = controller.item(keys.back())->geometry();
    std::printf("pressing button %d at %d,%d\n", button, r.center().x(), r.center().y());
    std::fflush(stdout);
    QProcess::startDetached(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(r.center().x()), QString::number(r.center().y()),
                             QStringLiteral("click"), QString::number(button)});
}

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QTemporaryDir> temp;
    if (flag(argc, argv, "--temp")) {
        temp = std::make_unique<QTemporaryDir>();
        ::setenv("XDG_CONFIG_HOME", qPrintable(temp->filePath(QStringLiteral("config"))), 1);
        ::setenv("XDG_DATA_HOME", qPrintable(temp->filePath(QStringLiteral("data"))), 1);
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setQuitOnLastWindowClosed(false);
    Symbols::ensureIconTheme();
    if (flag(argc, argv, "--dark")) Theme::shared().setAppearance(Theme::Appearance::dark);

    AppModel model;
    AppSettings& settings = model.settings();
    if (auto layout = menuBarLayoutFromString(option(argc, argv, "--layout"))) settings.setMenuBarLayout(*layout);
    if (auto metrics = option(argc, argv, "--metrics"); !metrics.empty()) settings.setMenuBarItems(only(metrics));
    if (auto rate = rateUnitFromString(option(argc, argv, "--rate"))) settings.setRateUnit(*rate);
    if (auto tab = option(argc, argv, "--tab"); !tab.empty()) settings.setPopoverTab(tab);
    model.start();

    StatusBarController controller(model, [](std::optional<Page> page) {
        std::printf("show window%s%s\n", page ? " on " : "", page ? std::string(toString(*page)).c_str() : "");
        std::fflush(stdout);
    });
    std::printf("tray available: %s\nsignature: %s\n", controller.trayAvailable() ? "yes" : "no",
                controller.signature().c_str());
    QTimer::singleShot(1500, &controller, [&controller] {
        for (const auto& key : controller.itemKeys()) {
            const QRect r = controller.item(key)->geometry();
            std::printf("item %s at %d,%d %dx%d\n", key ? std::string(toString(*key)).c_str() : "(single)", r.x(), r.y(),
                        r.width(), r.height());
        }
        std::fflush(stdout);
    });
    // "6,9": a click at 6 s and another at 9 s.
    for (const auto& at : QString::fromStdString(option(argc, argv, "--click")).split(u',', Qt::SkipEmptyParts))
        QTimer::singleShot(static_cast<int>(at.toDouble() * 1000), &controller, [&] { press(controller, 1); });
    if (auto s = option(argc, argv, "--right-click"); !s.empty())
        QTimer::singleShot(static_cast<int>(std::atof(s.c_str()) * 1000), &controller, [&] { press(controller, 3); });
    if (auto s = option(argc, argv, "--open"); !s.empty())
        QTimer::singleShot(static_cast<int>(std::atof(s.c_str()) * 1000), &controller,
                           [&] { controller.clicked(controller.item(controller.itemKeys().back())); });
    const int rc = QApplication::exec();
    model.shutdown();
    return rc;
}
