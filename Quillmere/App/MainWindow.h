#pragma once

#include <QMainWindow>

namespace quillmere {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace quillmere
