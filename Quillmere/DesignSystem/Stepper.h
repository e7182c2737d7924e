#pragma once

#include <functional>

#include <QFont>
#include <QWidget>

class QToolButton;

namespace quillmere {

class Label;

// A whole number between two ends, shown as text, with − and + beside it (as the settings' interval
// and retention steppers). The page hands in how the value reads, from its presenter, since
// widgets format no figures:
//
//   auto* stepper = new Stepper(1, 60, 1, this);
//   stepper->setFormatter([](int v) { return qs(SettingsPresenter::seconds(v)); });
//   stepper->setValue(settings.backgroundInterval());
//   connect(stepper, &Stepper::valueChanged, this, [&settings](int v) { ... });
//
// At an end its button is disabled, so a press there changes and emits nothing. `valueChanged`
// fires for the user's presses and arrow keys only, never for setValue.
//
// A screen reader hears a spin button with the value's text as shown and + and − as its actions;
// the page names it by what it sets (setAccessibleName), since several may show the same value.
// The keyboard's focus rings the buttons' capsule.
class Stepper : public QWidget {
    Q_OBJECT
public:
    Stepper(int minimum, int maximum, int step = 1, QWidget* parent = nullptr);

    int value() const { return value_; }
    // Clamped to the ends; emits nothing.
    void setValue(int value);
    void setRange(int minimum, int maximum);
    void setFormatter(std::function<QString(int)> formatter);
    // The value's font (the value font unless set), for a stepper whose text is a caption.
    void setTextFont(const QFont& font);

    QToolButton* decrementButton() const { return down_; }
    QToolButton* incrementButton() const { return up_; }
    QString text() const;
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int step() const { return step_; }
    // As the user's presses of + (positive) or − : clamped, and emits valueChanged on a change.
    void stepBy(int steps);

signals:
    void valueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    // Shows the value as text, and tells a reader when it reads otherwise than before.
    void showText();

    int minimum_;
    int maximum_;
    int step_;
    int value_;
    std::function<QString(int)> formatter_;
    Label* text_ = nullptr;
    QWidget* capsule_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* up_ = nullptr;
    bool quiet_ = false; // while a step is being taken: it is announced once, when done
};

} // namespace quillmere
