// Runs the real model and the tray items with their popover, for looking at them under a tray
// host before the program's launch sequence hosts them:
//   quillmere-tray-check [--temp] [--dark] [--layout combined|separate|iconOnly]
//                        [--metrics cpu,memory,network,...] [--rate bits] [--tab overview|apps|dev]
//                        [--click SECONDS[,SECONDS...]] [--right-click SECONDS] [--open SECONDS]
// --temp keeps settings and history in a temporary folder; --metrics switches on exactly those,
// in that order; --click and --right-click press the first item through the X server (xdotool);
// --open shows the popover without a click. Prints where the items are and every window request.

#include <QApplication>
#include <QCommandLineParser>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "App/AppModel.h"
#include "App/IconCache.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"
#include "MenuBar/PopoverView.h"
#include "MenuBar/StatusBarController.h"

using namespace quillmere;

namespace {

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
    // Before the model reads its settings; the folder goes with the program.
    std::unique_ptr<QTemporaryDir> temp;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--temp") temp = std::make_unique<QTemporaryDir>();
    if (temp) {
        ::setenv("XDG_CONFIG_HOME", qPrintable(temp->filePath(QStringLiteral("config"))), 1);
        ::setenv("XDG_DATA_HOME", qPrintable(temp->filePath(QStringLiteral("data"))), 1);
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser args;
    args.addHelpOption();
    const QCommandLineOption tempOption(QStringLiteral("temp"), QStringLiteral("Settings and history in a temporary folder."));
    const QCommandLineOption dark(QStringLiteral("dark"), QStringLiteral("The dark scheme."));
    const QCommandLineOption layout(QStringLiteral("layout"), QStringLiteral("combined, separate or iconOnly."), QStringLiteral("layout"));
    const QCommandLineOption metrics(QStringLiteral("metrics"), QStringLiteral("Exactly these metrics, in this order."), QStringLiteral("list"));
    const QCommandLineOption rate(QStringLiteral("rate"), QStringLiteral("bytes or bits."), QStringLiteral("unit"));
    const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("The stored popover tab."), QStringLiteral("tab"));
    const QCommandLineOption click(QStringLiteral("click"), QStringLiteral("Left-click the first item at these seconds."), QStringLiteral("seconds"));
    const QCommandLineOption rightClick(QStringLiteral("right-click"), QStringLiteral("Right-click it."), QStringLiteral("seconds"));
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Open the popover without a click."), QStringLiteral("seconds"));
    args.addOptions({tempOption, dark, layout, metrics, rate, tab, click, rightClick, open});
    args.process(app);

    Symbols::ensureIconTheme();
    IconCache::install(); // the popover's application rows show the icons the program shows
    if (args.isSet(dark)) Theme::shared().setAppearance(Theme::Appearance::dark);

    AppModel model;
    AppSettings& settings = model.settings();
    if (auto l = menuBarLayoutFromString(args.value(layout).toStdString())) settings.setMenuBarLayout(*l);
    if (args.isSet(metrics)) settings.setMenuBarItems(only(args.value(metrics).toStdString()));
    if (auto r = rateUnitFromString(args.value(rate).toStdString())) settings.setRateUnit(*r);
    if (args.isSet(tab)) settings.setPopoverTab(args.value(tab).toStdString());
    model.start();

    StatusBarController controller(model, [](std::optional<Page> page) {
        std::printf("show window%s%s\n", page ? " on " : "", page ? std::string(toString(*page)).c_str() : "");
        std::fflush(stdout);
    });
    std::printf("signature: %s\n", controller.signature().c_str());
    QTimer::singleShot(1500, &controller, [&controller] {
        std::printf("tray available: %s\n", controller.trayAvailable() ? "yes" : "no");
        for (const auto& key : controller.itemKeys()) {
            const QRect r = controller.item(key)->geometry();
            std::printf("item %s at %d,%d %dx%d\n", key ? std::string(toString(*key)).c_str() : "(single)", r.x(), r.y(),
                        r.width(), r.height());
        }
        std::fflush(stdout);
    });
    auto at = [&](const QCommandLineOption& option, const std::function<void()>& action) {
        for (const auto& seconds : args.value(option).split(u',', Qt::SkipEmptyParts))
            QTimer::singleShot(static_cast<int>(seconds.toDouble() * 1000), &controller, action);
    };
    at(click, [&] { press(controller, 1); });
    at(rightClick, [&] { press(controller, 3); });
    at(open, [&] { controller.clicked(controller.item(controller.itemKeys().back())); });
    const int rc = QApplication::exec();
    model.shutdown();
    return rc;
}
