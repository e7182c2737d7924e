#include <QApplication>

#include "App/MainWindow.h"
#include "App/SignalQuit.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMERE_VERSION));

    quillmere::SignalQuit signalQuit;
    quillmere::MainWindow window;
    window.show();
    return QApplication::exec();
}
