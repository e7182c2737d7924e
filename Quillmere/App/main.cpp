#include <QApplication>

#include "App/MainWindow.h"
#include "App/SignalQuit.h"
#include "Platform/Linux/CrashWriter.h"

int main(int argc, char* argv[]) {
    // Before anything else, so a crash anywhere in start-up leaves a report.
    quillmere::CrashWriter::install(quillmere::CrashWriter::reportsFolder(), QUILLMERE_VERSION);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));

    quillmere::SignalQuit signalQuit;
    quillmere::MainWindow window;
    window.show();
    return QApplication::exec();
}
