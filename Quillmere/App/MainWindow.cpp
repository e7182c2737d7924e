#include "App/MainWindow.h"

namespace quillmere {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quillmere"));
    setMinimumSize(960, 620);
    resize(1240, 800);
}

} // namespace quillmere
