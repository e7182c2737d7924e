#pragma once

#include <functional>
#include <vector>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace quillmere::test {

// Plays the user at modal dialogs: each dialog that comes up gets the next step, called from the
// event loop the dialog runs (a queued call, as a user's input would be).
class ModalScript {
public:
    using Step = std::function<void(QWidget* dialog)>;

    explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { next(); });
        poll_.start(5);
    }

    // How many steps have been played.
    size_t played() const { return played_; }

private:
    void next() {
        QWidget* dialog = QApplication::activeModalWidget();
        // A step's dialog may still be closing; a new one (even at the same address) is one the
        // last step has not seen.
        if (!dialog || dialog == handled_ || played_ == steps_.size()) return;
        handled_ = dialog;
        steps_[played_++](dialog);
    }

    std::vector<Step> steps_;
    size_t played_ = 0;
    QPointer<QWidget> handled_;
    QTimer poll_;
};

} // namespace quillmere::test
