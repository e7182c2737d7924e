// The design system's controls on a real X server, for the keyboard tests: a test presses keys with
// xdotool and reads what happened from the lines this prints, one a line.
//
//   key-probe question    "Empty Trash…", focused, asks the Empty Trash question through the
//                         application's confirmer: "asked" once the question has the keyboard,
//                         then "answered N" or "cancelled"
//   key-probe folder DIR  a folder chooser (Qt's own dialog, as the organizer's) in DIR: "asked"
//                         once it has the keyboard, then "text T" for each change of its name field
//   key-probe back        a window whose Back (Ctrl+[) prints "back" each time it acts
//   key-probe menus       "Export", focused, with a menu, then a picker "Name" / "Size", under a
//                         menu bar (File: Open, Close; Edit: Undo, Redo; Go: Back, Forward, then
//                         the pages Home and Reports, Reports checked) that F10 opens: "shown"
//                         and "hidden" as a button's menu opens and closes, and "focus NAME" for
//                         each object a screen reader is told took the focus
//
// Every mode prints "ready" once its window has the keyboard, and "press CODE STATE" for each key
// the X server sends down (a held key's repeats too) as the program reads it.
//
// With --bridge first, key events reach the program as Qt's accessibility bridge hands them on
// while a screen reader listens on a busy machine: each is held and a copy without its time stamp
// and its repeat mark follows, late. "handed CODE" says a press's copy has been handed on.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <deque>
#include <memory>

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include "App/Storage/StorageTexts.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/MenuPicker.h"

using namespace quillmere;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The X server's key presses as read off the connection, whatever Qt makes of them.
class Presses final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* bytes = static_cast<const uint8_t*>(message);
        constexpr uint8_t kKeyPress = 2;
        if ((bytes[0] & 0x7f) != kKeyPress) return false;
        uint16_t state = 0;
        std::memcpy(&state, bytes + 28, sizeof state); // xcb_key_press_event_t: detail at 1, state at 28
        say(QStringLiteral("press %1 %2").arg(bytes[1]).arg(state));
        return false;
    }
};

// What Qt's accessibility bridge does with the window system's key events while a reader listens
// for keys: it takes each one, asks the reader, and on its answer posts a copy (no time stamp) to
// the window the event was for, which gives it to whatever has the focus then. The reader here
// answers every event 150 ms later, in order: longer than a held key's repeats take to follow one
// another, so the program gets repeats read before the key came up after it did, and after the
// question their press opened has taken the focus. No copy is marked as a repeat, as on a busy
// machine, where Qt reads most repeats' releases apart from their presses and marks neither.
class Bridge final : public QObject {
public:
    Bridge() {
        due_.setSingleShot(true);
        QObject::connect(&due_, &QTimer::timeout, this, [this] { handOn(); });
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!event->spontaneous() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        auto copy = std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                                key->nativeVirtualKey(), key->nativeModifiers(), key->text(), false, key->count());
        QElapsedTimer held;
        held.start();
        waiting_.push_back({receiver, std::move(copy), held});
        if (!due_.isActive()) due_.start(kLate);
        return true;
    }

    bool event(QEvent* event) override {
        if (event->type() != kHanded) return QObject::event(event);
        say(QStringLiteral("handed %1").arg(static_cast<HandedEvent*>(event)->code));
        return true;
    }

private:
    static constexpr int kLate = 150; // ms
    static constexpr auto kHanded = static_cast<QEvent::Type>(QEvent::User + 1);
    struct HandedEvent final : QEvent {
        explicit HandedEvent(quint32 code) : QEvent(kHanded), code(code) {}
        quint32 code;
    };
    struct Waiting {
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> copy;
        QElapsedTimer held;
    };

    void handOn() {
        while (!waiting_.empty() && waiting_.front().held.elapsed() >= kLate) {
            Waiting next = std::move(waiting_.front());
            waiting_.pop_front();
            if (!next.receiver) continue;
            const bool press = next.copy->type() == QEvent::KeyPress;
            const quint32 code = next.copy->nativeScanCode();
            QCoreApplication::postEvent(next.receiver, next.copy.release());
            if (press) QCoreApplication::postEvent(this, new HandedEvent(code)); // said once the copy is in
        }
        if (!waiting_.empty()) due_.start(static_cast<int>(std::max<qint64>(0, kLate - waiting_.front().held.elapsed())));
    }

    std::deque<Waiting> waiting_;
    QTimer due_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Bridge bridge;
    if (argc > 1 && std::strcmp(argv[1], "--bridge") == 0) {
        app.installEventFilter(&bridge);
        --argc;
        ++argv;
    }
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    QWidget window;
    window.setWindowTitle(QStringLiteral("key-probe"));
    window.resize(420, 160);
    auto* layout = new QVBoxLayout(&window);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &window, [&window](QWindow* focused) {
        static bool ready = false;
        if (!ready && focused && focused == window.windowHandle()) {
            ready = true;
            say(QStringLiteral("ready"));
        }
    });
    // A dialog has the keyboard once one of its widgets has the focus.
    QPointer<QWidget> asked;
    QObject::connect(qApp, &QApplication::focusChanged, &window, [&asked, &window](QWidget*, QWidget* now) {
        if (!now || now->window() == &window || now->window() == asked) return;
        asked = now->window();
        say(QStringLiteral("asked"));
    });

    Presses presses;
    app.installNativeEventFilter(&presses);
    if (mode == QLatin1String("question")) {
        auto* button = new Button(QStringLiteral("Empty Trash\u2026"), Button::Role::destructive, &window);
        layout->addWidget(button);
        QObject::connect(button, &Button::clicked, &window, [] {
            DialogConfirmer confirmer;
            const auto answer = confirmer.confirm(StorageTexts::emptyTrash(3));
            say(answer ? QStringLiteral("answered %1").arg(*answer) : QStringLiteral("cancelled"));
        });
        button->setFocus();
    } else if (mode == QLatin1String("folder") && argc > 2) {
        auto* button = new Button(QStringLiteral("Choose Folder\u2026"), Button::Role::primary, &window);
        layout->addWidget(button);
        const QString start = QString::fromLocal8Bit(argv[2]);
        QObject::connect(button, &Button::clicked, &window, [&window, start] {
            QFileDialog dialog(&window, QStringLiteral("Choose a folder"), start);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                QObject::connect(name, &QLineEdit::textChanged, [](const QString& text) { say(QStringLiteral("text ") + text); });
            dialog.exec();
        });
        button->setFocus();
    } else if (mode == QLatin1String("back")) {
        auto* back = new QAction(QStringLiteral("Back"), &window);
        back->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
        window.addAction(back);
        QObject::connect(back, &QAction::triggered, [] { say(QStringLiteral("back")); });
        auto* button = new Button(QStringLiteral("Scan"), Button::Role::secondary, &window);
        layout->addWidget(button);
        button->setFocus();
    } else if (mode == QLatin1String("menus")) {
        auto* exporter = new Button(QStringLiteral("Export"), Button::Role::secondary, &window);
        auto* menu = new QMenu(exporter);
        menu->addAction(QStringLiteral("CSV"));
        menu->addAction(QStringLiteral("PNG"));
        exporter->setPopupMenu(menu);
        auto* sort = new MenuPicker({QStringLiteral("Name"), QStringLiteral("Size")}, &window);
        for (QMenu* m : {menu, sort->menu()}) {
            QObject::connect(m, &QMenu::aboutToShow, [] { say(QStringLiteral("shown")); });
            QObject::connect(m, &QMenu::aboutToHide, [] { say(QStringLiteral("hidden")); });
        }
        layout->addWidget(exporter);
        layout->addWidget(sort);
        auto* bar = new QMenuBar(&window);
        bar->addMenu(QStringLiteral("File"))->addActions({new QAction(QStringLiteral("Open"), bar), new QAction(QStringLiteral("Close"), bar)});
        bar->addMenu(QStringLiteral("Edit"))->addActions({new QAction(QStringLiteral("Undo"), bar), new QAction(QStringLiteral("Redo"), bar)});
        // As the program's Go menu stands once a page was left: Back can be taken, the page shown is checked.
        QMenu* go = bar->addMenu(QStringLiteral("Go"));
        go->addActions({new QAction(QStringLiteral("Back"), bar), new QAction(QStringLiteral("Forward"), bar)});
        go->addSeparator();
        for (const char* page : {"Home", "Reports"}) {
            QAction* item = go->addAction(QString::fromLatin1(page));
            item->setCheckable(true);
            item->setChecked(std::strcmp(page, "Reports") == 0);
        }
        layout->setMenuBar(bar);
        auto* f10 = new QAction(&window);
        f10->setShortcut(Qt::Key_F10);
        window.addAction(f10);
        QObject::connect(f10, &QAction::triggered, bar, [bar] { bar->setActiveAction(bar->actions().front()); });
        exporter->setFocus();
        // What a screen reader is told, as the platform would pass it on once one listens.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() != QAccessible::Focus || !event->accessibleInterface()) return;
            say(QStringLiteral("focus ") + event->accessibleInterface()->text(QAccessible::Name));
        });
    } else {
        std::fprintf(stderr, "usage: key-probe [--bridge] question | folder DIR | back | menus\n");
        return 2;
    }
    window.show();
    window.activateWindow();
    return app.exec();
}
