// The pages' folder chooser as a program of its own, for the tests that cut a volume under it:
//
//   folder-chooser [--page organizer|explorer] START TYPED
//
// opens the chooser in START, types TYPED into its field key by key as a user would, presses
// Return, and prints "chosen PATH" or "cancelled". With --page the chooser is the one that page's
// "Choose Folder…" opens, over a model of its own, and PATH is the folder the page handed on to its
// model. Half a second later it prints "answering" if its window still does, and runs on until a
// signal ends it the way it ends the program (SIGTERM).
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "App/AppModel.h"
#include "App/SignalQuit.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/FileDialogs.h"
#include "Features/Organizer/OrganizerPage.h"
#include "Features/Storage/Explorer/ExplorerTab.h"
#include "Features/Storage/StoragePage.h"
#include "Platform/Linux/Env.h"
#include "support/ModelOptions.h"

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
    QStringList args = QApplication::arguments().mid(1);
    QString page;
    if (args.size() == 4 && args[0] == QStringLiteral("--page")) page = args.takeAt(1), args.removeFirst();
    if (args.size() != 2) return 2;
    const QString start = args[0];
    const QString typed = args[1];
    const SignalQuit quit;

    // A model on files of its own, its home the one this runs with.
    const test::TempDir dir;
    std::unique_ptr<AppModel> model;
    QWidget window;
    window.resize(1240, 800);
    QWidget* shown = &window;
    if (!page.isEmpty()) {
        auto options = test::modelOptionsIn(dir);
        options.storage.env = Env::current();
        model = std::make_unique<AppModel>(std::move(options));
        if (page == QStringLiteral("organizer")) shown = new OrganizerPage(*model, &window);
        else if (page == QStringLiteral("explorer")) shown = new StoragePage(*model, &window);
        else return 2;
        shown->resize(window.size());
    }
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
            std::optional<QString> chosen;
            if (auto* organizer = qobject_cast<OrganizerPage*>(shown)) {
                organizer->chooseButton()->click();
                if (const auto& folder = model->organizer().folder()) chosen = QString::fromStdString(*folder);
            } else if (auto* storage = qobject_cast<StoragePage*>(shown)) {
                storage->go(StorageTab::explorer);
                auto* explorer = storage->findChild<ExplorerTab*>();
                const std::string before = model->storage().explorerRoot();
                emit explorer->rootMenu()->aboutToShow(); // the menu's items are made as it opens
                explorer->rootMenu()->actions().back()->trigger(); // "Choose Folder…", once the click unwound
                QCoreApplication::sendPostedEvents(explorer, QEvent::MetaCall);
                if (model->storage().explorerRoot() != before) chosen = QString::fromStdString(model->storage().explorerRoot());
            } else {
                chosen = FileDialogs::chooseFolder(
                    &window, {.title = QStringLiteral("Choose a folder"), .startIn = start, .acceptLabel = QStringLiteral("Choose")});
            }
            say(chosen ? QStringLiteral("chosen ") + *chosen : QStringLiteral("cancelled"));
            // The window still answers once what the choice set going has begun.
            QTimer::singleShot(500, &window, [] { say(QStringLiteral("answering")); });
        },
        Qt::QueuedConnection);
    return app.exec();
}
