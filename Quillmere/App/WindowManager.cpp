/*
 * Creates the main window on the first request, then reuses it for each later one. Creation fills
 * it with content, restores its stored geometry or centres a default size, and connects its
 * signals before announcing it. Showing, closing and changes in what can be seen all lead to
 * report, which passes the model only real changes.
 */
#include "App/WindowManager.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "App/MainWindow.h"
#include "DesignSystem/Text.h"

namespace quillmere {

namespace {

// Stands in for the sidebar and pages until the program sets them: the selected page by name.
QWidget* pageFrame(Navigation& navigation, QWidget* parent) {
    auto* frame = new QWidget(parent);
    auto* title = new QLabel(frame);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    title->setFont(font);
    auto show = [title, &navigation] { title->setText(qs(quillmere::title(navigation.selectedPage()))); };
    show();
    // The label is the connection's context, so the captured pointer is not used after the label
    // is destroyed.
    QObject::connect(&navigation, &Navigation::selectedPageChanged, title, show);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(title);
    return frame;
}

} // namespace

WindowManager::WindowManager(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

// A window that was never made is null here, and deleting null does nothing.
WindowManager::~WindowManager() { delete window_; }

void WindowManager::create() {
    window_ = new MainWindow;
    window_->setCentralWidget(factory_ ? factory_(window_) : pageFrame(model_.navigation(), window_));
    const QByteArray saved = model_.settings().storedValue(QLatin1String(SettingKeys::mainWindow)).toByteArray();
    // Nothing stored, or bytes Qt rejects, leads to the default placement.
    if (saved.isEmpty() || !window_->restoreGeometry(saved)) {
        QSize size(1240, 800);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // A small screen gets a window it can show whole, down to the minimum size.
            size = size.boundedTo(screen->availableGeometry().size()).expandedTo(window_->minimumSize());
            window_->resize(size);
            // move() positions the outer frame, so the frame's rectangle is centred, not the
            // content's.
            QRect frame = window_->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        } else {
            window_->resize(size);
        }
    }
    connect(window_, &MainWindow::closing, this, [this] {
        saveGeometry();
        report(false);
    });
    connect(window_, &MainWindow::seenMayHaveChanged, this, [this] { report(window_->isSeen()); });
    emit windowCreated(window_);
}

void WindowManager::showMainWindow(std::optional<Page> page) {
    // Selected before the window is made, so new content can start on the requested page.
    if (page) model_.navigation().setSelectedPage(*page);
    if (!window_) create();
    // Clears only the minimized flag, so a maximized window comes back maximized.
    if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    report(true);
}

void WindowManager::saveGeometry() {
    if (window_) model_.settings().writeValue(QLatin1String(SettingKeys::mainWindow), window_->saveGeometry());
}

void WindowManager::report(bool visible) {
    // Expose events come with every repaint on some platforms; the engine hears only of changes.
    if (visible == reported_) return;
    // Set before the model is told, so a repeated report during that call stops at the test above.
    // Until the first report it is empty and equals neither value, so even an initial false gets
    // through.
    reported_ = visible;
    model_.setWindowVisible(visible);
}

} // namespace quillmere

#include "moc_WindowManager.cpp"
