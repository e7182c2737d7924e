#include "App/MainWindow.h"

#include <QCloseEvent>
#include <QWindow>

namespace quillmere {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillmere"));
    setMinimumSize(960, 620);
    resize(1240, 800);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    event->accept(); // hides; the window and its pages are kept for the next show
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto old = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    if (old.testFlag(Qt::WindowMinimized) != isMinimized()) emit seenMayHaveChanged();
    if (old.testFlag(Qt::WindowFullScreen) != isFullScreen()) emit fullScreenChanged(isFullScreen());
}

bool MainWindow::event(QEvent* event) {
    // The platform window exists from the first show; its expose events tell whether any of it is seen.
    if (event->type() == QEvent::WinIdChange && windowHandle()) windowHandle()->installEventFilter(this);
    return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        const bool exposed = windowHandle()->isExposed();
        if (exposed != exposed_) {
            exposed_ = exposed;
            emit seenMayHaveChanged();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace quillmere

#include "moc_MainWindow.cpp"
