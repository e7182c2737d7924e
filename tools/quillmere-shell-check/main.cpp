// Shows pieces of the application shell on their own, for looking at them before the main
// window hosts them:
//   quillmere-shell-check crash-offer                 a child crashes; its offer appears 2 s later
//   quillmere-shell-check update-badge --site URL [--ca FILE] [--current VERSION]
//   quillmere-shell-check check-now --site URL [--ca FILE] [--current VERSION]
//   quillmere-shell-check report-bug                  the composer without a crash
// Add --dark for a dark palette. Crash reports go to $XDG_STATE_HOME/Quillmere/DiagnosticReports.

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "App/AppInfo.h"
#include "App/BugReporter.h"
#include "App/UpdateBadge.h"
#include "App/UpdateChecker.h"
#include "App/UpdatePrompts.h"
#include "Platform/Linux/CrashWriter.h"
#include "Utilities/Time.h"

using namespace quillmere;

namespace {

int* volatile nowhere = nullptr;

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

void useDarkPalette() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x23, 0x23, 0x26));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x1B, 0x1B, 0x1E));
    dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Button, QColor(0x33, 0x33, 0x37));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    QApplication::setPalette(dark);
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
        if (file.open(QIODevice::ReadOnly)) options.extraAuthorities = QSslCertificate::fromData(file.readAll());
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string folder = CrashWriter::reportsFolder();
    if (mode == "crash-offer" && !crashAChild(folder)) return 1;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    if (flag(argc, argv, "--dark")) useDarkPalette();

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
        QWidget sidebar;
        sidebar.setWindowTitle(QStringLiteral("Quillmere"));
        sidebar.resize(260, 180);
        auto* layout = new QVBoxLayout(&sidebar);
        layout->setContentsMargins(0, 12, 0, 0);
        auto* title = new QLabel(QStringLiteral("   Sidebar"), &sidebar);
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
    std::fprintf(stderr, "usage: quillmere-shell-check crash-offer|update-badge|check-now|report-bug [options]\n");
    return 2;
}
