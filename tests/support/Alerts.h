/*
 * Gets a test past a modal alert that blocks its caller: a timer started beforehand keeps firing
 * in the alert's own event loop, reads the active modal widget by object names and clicks a
 * button. One object serves one alert.
 */
#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <optional>

#include "DesignSystem/ConfirmDialog.h"

namespace quillmere::test {

// Answers the next alert that runs: records what it says and presses one of its buttons.
class AlertAnswerer {
public:
    explicit AlertAnswerer(int buttonToPress) : press_(buttonToPress) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { answer(); });
        poll_.start(5);
    }

    // What the alert said, once one was answered.
    const std::optional<AlertText>& seen() const { return seen_; }
    bool wasFloating() const { return floating_; }

private:
    void answer() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || seen_) return;
        AlertText text;
        if (auto* message = dialog->findChild<QLabel*>(QStringLiteral("message"))) text.message = message->text().toStdString();
        if (auto* informative = dialog->findChild<QLabel*>(QStringLiteral("informative")))
            text.informative = informative->text().toStdString();
        // Buttons are numbered from 0 without gaps: with two, button2 isn't found and the loop
        // ends.
        for (int i = 0;; ++i) {
            auto* button = dialog->findChild<QPushButton*>(QStringLiteral("button%1").arg(i));
            if (!button) break;
            text.buttons.push_back(button->text().toStdString());
        }
        floating_ = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Recorded and polling stopped before the click, which can run the caller's handlers at
        // once. If press_ names no button, nothing is clicked and the alert stays open.
        seen_ = text;
        poll_.stop();
        if (auto* button = dialog->findChild<QPushButton*>(QStringLiteral("button%1").arg(press_))) button->click();
    }

    int press_;
    QTimer poll_;
    std::optional<AlertText> seen_;
    bool floating_ = false;
};

} // namespace quillmere::test
