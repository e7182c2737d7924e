// The pages' folder chooser as a program of its own, for the tests that cut a volume under it:
//
//   folder-chooser START TYPED
//
// opens the chooser in START, types TYPED into its field key by key as a user would, presses
// Return, and prints "chosen PATH" or "cancelled". It then runs on until a signal ends it the way
// it ends the program (SIGTERM).
#include <cstdio>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "App/SignalQuit.h"
#include "DesignSystem/FileDialogs.h"

using namespace quillmere;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void press(QWidget* to, int key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &up);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString start = QString::fromLocal8Bit(argv[1]);
    const QString typed = QString::fromLocal8Bit(argv[2]);
    const SignalQuit quit;

    QWidget window;
    window.resize(400, 200);
    window.show();

    // A key every 20 ms once the chooser is up, then Return.
    qsizetype next = 0;
    QTimer keys;
    QObject::connect(&keys, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QLineEdit* field = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        // Typed into only once it holds the keyboard, as a user types: until then Qt puts the
        // list's selection into the field in place of what was typed.
        if (!field || QApplication::focusWidget() != field) return;
        // Where the keyboard's keys go: the completer's list while it shows, which hands them on.
        QWidget* to = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : field;
        if (next < typed.size()) {
            const QChar c = typed.at(next++);
            press(to, c.unicode() < 0x80 ? QKeySequence(QString(c))[0].key() : Qt::Key_unknown, QString(c));
            return;
        }
        keys.stop();
        press(to, Qt::Key_Return, QStringLiteral("\r"));
    });
    keys.start(20);

    QMetaObject::invokeMethod(
        &window,
        [&] {
            const auto chosen = FileDialogs::chooseFolder(
                &window, {.title = QStringLiteral("Choose a folder"), .startIn = start, .acceptLabel = QStringLiteral("Choose")});
            say(chosen ? QStringLiteral("chosen ") + *chosen : QStringLiteral("cancelled"));
        },
        Qt::QueuedConnection);
    return app.exec();
}
