#include <QApplication>

#include <unistd.h>

#include "App/Application.h"
#include "App/ManifestFetch.h"
#include "App/SignalQuit.h"
#include "App/SingleInstance.h"
#include "Features/Root/RootView.h"
#include "Features/Welcome/WelcomeSheet.h"
#include "Platform/Linux/CrashWriter.h"

int main(int argc, char* argv[]) {
    using namespace quillmere;
    // Started as the child that fetches the release manifest: that, and nothing else.
    if (const auto fetched = ManifestFetch::serveIfAsked(argc, argv)) return *fetched;
    // Before anything else, so a crash anywhere in start-up leaves a report.
    CrashWriter::install(CrashWriter::reportsFolder(), QUILLMERE_VERSION);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmere"));
    const QStringList arguments = QApplication::arguments().mid(1);

    // A second launch hands its arguments to the running program before touching any file.
    SingleInstance instance(SingleInstance::defaultSocketPath());
    switch (instance.start(arguments)) {
    case SingleInstance::Role::handedOver: return 0;
    case SingleInstance::Role::unresponsive:
        qWarning("Quillmere is already running but does not answer.");
        return 1;
    case SingleInstance::Role::primary: break;
    }

    SignalQuit signalQuit;
    Application shell({});
    // The window's content: the sidebar and its pages, built when the window first opens, and the
    // welcome sheet it shows on the first run.
    shell.windows().setContentFactory([&shell](QWidget* parent) {
        auto* root = new RootView(shell.model(), parent);
        root->setWelcomeSheet([&shell](AppModel& model, QWidget* sheetParent) {
            return new WelcomeSheet(model, [&shell] { shell.windows().showMainWindow(); }, sheetParent);
        });
        return root;
    });
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &shell, &Application::handOver);
    shell.launch(arguments);
    const int code = QApplication::exec();
    // A job still waiting on a volume that doesn't answer, or a history write on one, would keep
    // the program for as long: the program ends without waiting for them.
    if (!shell.finish()) {
        instance.stopListening();
        ::_exit(code);
    }
    return code;
}
