/*
 * Builds the menu bar and keeps its items in step with the model. The constructor creates every
 * menu first, then connects the navigation and window signals to validate(), and calls it once for
 * the initial state. Most items act through Navigation, the window manager or the window itself,
 * and the resulting signals bring control back to validate(), so the actions need not update their
 * own titles. The program's own commands arrive as functions, and editing commands are looked up
 * by name on the focused widget.
 */
#include "App/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>

#include "App/AppModel.h"
#include "App/MainWindow.h"
#include "App/WindowManager.h"
#include "DesignSystem/Focus/MenuFocus.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"

namespace quillmere {

namespace {

// A command of the focused widget (undo, copy, selectAll…), when it has one.
void sendToFocus(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    // The lookup needs the full signature, "copy()", while invokeMethod takes the bare name,
    // "copy". Looking first means a widget without such a method is quietly passed over.
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) >= 0) QMetaObject::invokeMethod(focus, slot);
}

QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> run) {
    auto* action = menu->addAction(title);
    if (!key.isEmpty()) action->setShortcut(key);
    // The menu is the connection's context, so the function is dropped along with it. An empty
    // function is allowed and does nothing when chosen; calling it unchecked would throw.
    QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] {
        if (run) run();
    });
    return action;
}

} // namespace

MainMenu::MainMenu(MainWindow& window, AppModel& model, WindowManager& windows, MenuCommands commands)
    : QObject(&window), window_(window), model_(model), windows_(windows), commands_(std::move(commands)) {
    MenuFocus::install();
    QMenuBar* bar = window.menuBar();
    buildApplicationMenu(bar);
    buildEditMenu(bar);
    buildViewMenu(bar);
    buildGoMenu(bar);
    buildWindowMenu(bar);
    buildHelpMenu(bar);
    // F10 opens the first menu, as on the desktop's other programs; the arrows go on from there.
    auto* f10 = new QAction(&window);
    // Added to the window as an action of its own, since no menu has an item for it.
    f10->setShortcut(Qt::Key_F10);
    window.addAction(f10);
    connect(f10, &QAction::triggered, bar, [bar] {
        if (!bar->actions().isEmpty()) bar->setActiveAction(bar->actions().front());
    });

    Navigation& nav = model_.navigation();
    connect(&nav, &Navigation::stacksChanged, this, &MainMenu::validate);
    connect(&nav, &Navigation::selectedPageChanged, this, &MainMenu::validate);
    connect(&nav, &Navigation::sidebarVisibleChanged, this, &MainMenu::validate);
    connect(&window_, &MainWindow::fullScreenChanged, this, &MainMenu::validate);
    // Needed once by hand: the items were built with fixed titles and no checked page, and no
    // signal has come yet. It must follow the build calls, because it uses the actions they store.
    validate();
}

void MainMenu::buildApplicationMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(QStringLiteral("Quillmere"));
    // addItem() takes its own copy of the command, so changing commands_ later would not reach the
    // items already built.
    addItem(menu, QStringLiteral("About Quillmere"), {}, commands_.about);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Check for Updates\u2026"), {}, commands_.checkForUpdates);
    menu->addSeparator();
    addItem(menu, QStringLiteral("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
            [this] { windows_.showMainWindow(Page::settings); });
    menu->addSeparator();
    addItem(menu, QStringLiteral("Quit Quillmere"), QKeySequence(Qt::CTRL | Qt::Key_Q), commands_.quit);
}

void MainMenu::buildEditMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(QStringLiteral("Edit"));
    addItem(menu, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [] { sendToFocus("undo"); });
    addItem(menu, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [] { sendToFocus("redo"); });
    menu->addSeparator();
    addItem(menu, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), [] { sendToFocus("cut"); });
    addItem(menu, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [] { sendToFocus("copy"); });
    addItem(menu, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [] { sendToFocus("paste"); });
    addItem(menu, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), [] { sendToFocus("selectAll"); });
    menu->addSeparator();
    addItem(menu, QStringLiteral("Search Pages"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        // The window comes first, then the sidebar, and the search last, so the request is not
        // made while the sidebar is still hidden.
        windows_.showMainWindow();
        model_.navigation().setSidebarVisible(true);
        model_.navigation().requestSidebarSearch();
    });
}

void MainMenu::buildViewMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(QStringLiteral("View"));
    // The title is only a starting value; validate() sets it again whenever the sidebar's
    // visibility changes.
    sidebar_ = addItem(menu, QStringLiteral("Hide Sidebar"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), [this] {
        windows_.showMainWindow();
        model_.navigation().setSidebarVisible(!model_.navigation().sidebarVisible());
    });
    fullScreen_ = addItem(menu, QStringLiteral("Enter Full Screen"), QKeySequence(Qt::Key_F11), [this] {
        // Flips the full-screen bit alone, so a maximized window is still maximized after leaving
        // full screen.
        window_.setWindowState(window_.windowState() ^ Qt::WindowFullScreen);
    });
}

void MainMenu::buildGoMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(QStringLiteral("Go"));
    back_ = addItem(menu, QStringLiteral("Back"), {}, [this] { model_.navigation().goBack(); });
    // Set here because addItem() takes a single key: the bracket works beside the platform's own
    // key for Back.
    back_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence(QKeySequence::Back)});
    forward_ = addItem(menu, QStringLiteral("Forward"), {}, [this] { model_.navigation().goForward(); });
    forward_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_BracketRight), QKeySequence(QKeySequence::Forward)});
    menu->addSeparator();
    // The pages' symbols are drawn when the menu first opens: six images a page are more than
    // the window's first frame should wait for, and most sessions never open this menu.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        // The first item's icon stands for all of them: once it is set, later openings return at
        // once.
        if (pages_.empty() || !pages_.front()->icon().isNull()) return;
        const QColor ink = window_.palette().color(QPalette::WindowText);
        const auto pages = shortcutPages();
        // Pairing by index works because pages_ was filled in the order of shortcutPages().
        for (size_t i = 0; i < pages_.size() && i < pages.size(); ++i) pages_[i]->setIcon(Symbols::icon(symbol(pages[i]), ink));
    });
    const auto pages = shortcutPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        const Page page = pages[i];
        // Index 0 gives Ctrl+1 and index 8 gives Ctrl+9. A tenth page gets no key, as the code
        // after Key_9 is no longer a digit.
        const QKeySequence key = i < 9 ? QKeySequence(Qt::CTRL | (Qt::Key_1 + static_cast<int>(i))) : QKeySequence();
        auto* action = addItem(menu, qs(title(page)), key, [this, page] {
            windows_.showMainWindow(page);
            validate(); // choosing the page already shown changes nothing, but the click unchecked it
        });
        action->setCheckable(true);
        // The page's text key, which validate() compares with the selected page to find the item
        // to check.
        action->setData(qdata(toString(page)));
        pages_.push_back(action);
    }
}

void MainMenu::buildWindowMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(QStringLiteral("Window"));
    addItem(menu, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), [this] { window_.showMinimized(); });
    addItem(menu, QStringLiteral("Zoom"), {}, [this] {
        if (window_.isMaximized()) window_.showNormal();
        else window_.showMaximized();
    });
    // Goes through MainWindow::closeEvent(), which announces the close before accepting it.
    addItem(menu, QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] { window_.close(); });
    menu->addSeparator();
    addItem(menu, QStringLiteral("Quillmere"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { windows_.showMainWindow(); });
}

void MainMenu::buildHelpMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(QStringLiteral("Help"));
    addItem(menu, QStringLiteral("Report a Bug\u2026"), {}, commands_.reportBug);
    addItem(menu, QStringLiteral("Disclaimer and Trademarks\u2026"), {}, commands_.openDisclaimer);
}

// Works everything out again from the current state, so any of the connected signals can call it,
// in any order and as often as they like.
void MainMenu::validate() {
    const Navigation& nav = model_.navigation();
    back_->setEnabled(!nav.backStack().empty());
    forward_->setEnabled(!nav.forwardStack().empty());
    sidebar_->setText(nav.sidebarVisible() ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"));
    fullScreen_->setText(window_.isFullScreen() ? QStringLiteral("Exit Full Screen") : QStringLiteral("Enter Full Screen"));
    const QString selected = qs(toString(nav.selectedPage()));
    // setChecked() does not emit triggered, so checking an item here never navigates again.
    for (QAction* action : pages_) action->setChecked(action->data().toString() == selected);
}

} // namespace quillmere

#include "moc_MainMenu.cpp"
