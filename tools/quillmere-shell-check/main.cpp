// Shows pieces of the application shell on their own, for looking at them before the main
// window hosts them:
//   quillmere-shell-check crash-offer                 a child crashes; its offer appears 2 s later
//   quillmere-shell-check update-badge --site URL [--ca FILE] [--current VERSION]
//   quillmere-shell-check check-now --site URL [--ca FILE] [--current VERSION]
//   quillmere-shell-check report-bug                  the composer without a crash
//   quillmere-shell-check about                       the About box
//   quillmere-shell-check update-prompt               the manual check's alert for a newer release
// Add --dark for the dark scheme. The update badge stands in a sidebar as wide as the smallest
// window's (--width N for another). Crash reports go to $XDG_STATE_HOME/Quillmere/DiagnosticReports.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "App/AboutText.h"
#include "App/AppInfo.h"
#include "App/BugReporter.h"
#include "App/ManifestFetch.h"
#include "App/UpdateBadge.h"
#include "App/UpdateChecker.h"
#include "App/UpdatePrompts.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/RootLayout.h"
#include "Features/Root/RootView.h"
#include "Platform/Linux/CrashWriter.h"
#include "Utilities/Time.h"

using namespace quillmere;

namespace {

int* volatile nowhere = nullptr;

// The sidebar's surface, so the badge is seen on what it stands on.
class SidebarStandIn : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        SidebarMaterial::paint(p, rect(), Theme::shared().isDark(), Theme::shared().windowBackground());
    }
};

extern "C" __attribute__((noinline)) void crashInTheChild() { *nowhere = 1; }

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

// A real child: it installs the writer, crashes, and leaves its report.
bool crashAChild(const std::string& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        CrashWriter::install(folder, AppInfo::version);
        crashInTheChild();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::printf("child %d ended by signal %d\n", child, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return WIFSIGNALED(status);
}

UpdateChecker::Options checkerOptions(int argc, char** argv) {
    UpdateChecker::Options options;
    options.siteBase = option(argc, argv, "--site", options.siteBase);
    options.currentVersion = option(argc, argv, "--current", options.currentVersion);
    if (auto ca = option(argc, argv, "--ca"); !ca.empty()) {
        QFile file(QString::fromStdString(ca));
        if (file.open(QIODevice::ReadOnly)) options.extraAuthorities = file.readAll();
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    // The update checks it shows fetch through this program, started as their child.
    if (const auto fetched = ManifestFetch::serveIfAsked(argc, argv)) return *fetched;
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string folder = CrashWriter::reportsFolder();
    if (mode == "crash-offer" && !crashAChild(folder)) return 1;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    Symbols::ensureIconTheme();
    Theme::shared().setAppearance(flag(argc, argv, "--dark") ? Theme::Appearance::dark : Theme::Appearance::light);

    if (mode == "about") {
        std::unique_ptr<ConfirmDialog> about(ConfirmDialog::about(aboutText()));
        return about->exec() >= 0 ? 0 : 1;
    }
    if (mode == "update-prompt") {
        const UpdateInfo release{.version = "0.2.0", .file = "downloads/Quillmere-0.2.0.AppImage",
                                 .notes = "A sound page, faster start-up and a clearer tray on light panels."};
        const int chosen = runAlert(UpdatePrompts::alertFor(UpdateChecker::Result(release), AppInfo::version, "quillmere.app"));
        std::printf("chosen: %d\n", chosen);
        return 0;
    }

    if (mode == "crash-offer") {
        // As if the last launch was a minute ago.
        auto stored = std::make_shared<double>(Clock::now() - 60);
        BugReporter::HandledCrashStore store{.read = [stored] { return *stored; },
                                             .write = [stored](double value) { *stored = value; }};
        if (auto crash = BugReporter::latestCrash(*stored - 1, folder)) std::printf("%s\n", crash->summary.c_str());
        // As the launch does: two seconds after start; then this check ends.
        QTimer::singleShot(2000, &app, [store] {
            BugReporter::offerCrashReportIfNeeded(store);
            QApplication::quit();
        });
        return QApplication::exec();
    }
    if (mode == "report-bug") {
        BugReporter::compose(std::nullopt);
        return QApplication::exec();
    }
    if (mode == "update-badge" || mode == "check-now") {
        UpdateChecker checker(checkerOptions(argc, argv));
        SidebarStandIn sidebar;
        sidebar.setWindowTitle(QStringLiteral("Quillmere"));
        const std::string width = option(argc, argv, "--width");
        sidebar.resize(width.empty() ? static_cast<int>(std::lround(RootLayout::sidebarWidth(960, RootView::contentWidth())))
                                     : std::atoi(width.c_str()),
                       180);
        auto* layout = new QVBoxLayout(&sidebar);
        layout->setContentsMargins(0, 12, 0, 0);
        auto* title = new Label(QStringLiteral("   Sidebar"), Theme::systemFont(11, QFont::DemiBold), Foreground::secondary,
                                &sidebar);
        layout->addWidget(title);
        layout->addStretch(1);
        layout->addWidget(new UpdateBadge(checker, &sidebar));
        sidebar.show();
        QObject::connect(&checker, &UpdateChecker::availableUpdateChanged, [&checker] {
            std::printf("available: %s\n", checker.availableUpdate() ? checker.availableUpdate()->version.c_str() : "none");
            std::fflush(stdout);
        });
        if (mode == "check-now") UpdatePrompts::checkNow(checker, &sidebar);
        else checker.scheduleChecks([] { return true; });
        return QApplication::exec();
    }
    std::fprintf(stderr, "usage: quillmere-shell-check crash-offer|update-badge|check-now|report-bug|about|update-prompt [options]\n");
    return 2;
}
