#pragma once

#include <functional>

#include <QDialog>

namespace quillmere {

class AppModel;
class Button;
class Toggle;

// Greets the user on the first run: the privacy stance in three points, whether alerts may post
// notifications, and the way on (Get Started, or the settings page). 520 px wide, as tall as its
// text. The switch shows the stored setting when the sheet appears and is stored only by "Get
// Started", which Return presses.
class WelcomeSheet : public QDialog {
    Q_OBJECT
public:
    // `showMainWindow` brings the main window forward ("Privacy details" opens the settings there).
    WelcomeSheet(AppModel& model, std::function<void()> showMainWindow, QWidget* parent = nullptr);

    Toggle* notifications() const { return notifications_; }
    Button* privacyDetails() const { return privacy_; }
    Button* getStarted() const { return start_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void getStartedClicked();
    void privacyDetailsClicked();

    AppModel& model_;
    std::function<void()> showMainWindow_;
    Toggle* notifications_ = nullptr;
    Button* privacy_ = nullptr;
    Button* start_ = nullptr;
    bool appeared_ = false;
};

} // namespace quillmere
