#pragma once

#include <QMainWindow>

namespace quillmere {

// The one main window. Closing only hides it (the program lives on in the tray, or quits when
// there is none, which the application decides); it tells its
// manager when it is closed, minimized or restored, and when the display stops or starts
// showing it, so sampling can follow what the user can see.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Shown, not minimized, and not hidden by the display as far as the platform tells.
    bool isSeen() const { return isVisible() && !isMinimized() && exposed_; }

signals:
    void closing();
    // Minimized, restored, exposed or covered: isSeen() may differ.
    void seenMayHaveChanged();
    void fullScreenChanged(bool fullScreen);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool exposed_ = false;
};

} // namespace quillmere
