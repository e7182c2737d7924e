#include "DesignSystem/FocusHandOff.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "DesignSystem/Access/QuietFocus.h"

namespace quillmere::FocusHandOff {

namespace {

bool holdsFocus(const QWidget* widget) {
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

// Whether `widget` holds the focus, or gets it back once its window is in front again (a dialog
// over it just closed): then what replaces it must take it, else the window hands it to its first
// control as it comes back, a stop a reader hears before the line the action was for.
bool holdsOrGetsBackFocus(const QWidget* widget) {
    if (holdsFocus(widget)) return true;
    const QWidget* window = widget->window();
    const QWidget* kept = window->focusWidget();
    return !window->isActiveWindow() && kept && (kept == widget || widget->isAncestorOf(kept));
}

// Whether `widget` itself has the focus, or gets it back once its window is in front again.
bool hasOrGetsBackFocus(const QWidget* widget) {
    if (QApplication::focusWidget() == widget) return true;
    const QWidget* window = widget->window();
    return !window->isActiveWindow() && window->focusWidget() == widget;
}

// The widget that takes the focus for `widget`: a compound control (a search field) hands it on.
const QWidget* taker(const QWidget* widget) {
    while (widget && widget->focusProxy()) widget = widget->focusProxy();
    return widget;
}

// An heir named for the focus may be no Tab stop (an outcome line); it must show and take focus.
bool canTake(const QWidget* widget) {
    widget = taker(widget);
    return widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

// A stop Tab could bring the focus to now.
bool takesFocus(const QWidget* widget) { return canTake(widget) && (taker(widget)->focusPolicy() & Qt::TabFocus); }

// A widget given the focus while its window is away (a dialog over it) only becomes the window's
// focus child: the window gives it the focus as it comes back, for no keyboard's reason, so its
// ring would not show. It takes the focus again as the window comes back, before the window hands
// it out, for the reason it was given: ringed as the keyboard wants, and heard once.
class ArriveOnReturn final : public QObject {
public:
    ArriveOnReturn(QWidget* window, QWidget* widget, Qt::FocusReason reason)
        : QObject(widget), window_(window), widget_(widget), reason_(reason) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::WindowActivate) return false;
        // Unless something else has been given the window's focus since.
        if (widget_ && window_->focusWidget() == widget_ && widget_->isVisible()) widget_->setFocus(reason_);
        window_->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> widget_;
    Qt::FocusReason reason_;
};

// Gives `widget` the focus for `reason`, now or as its window comes back.
void give(QWidget* widget, Qt::FocusReason reason) {
    QWidget* window = widget->window();
    widget->setFocus(reason);
    // Given twice while away, it takes the focus once: the second finds it there.
    if (!window->isActiveWindow()) new ArriveOnReturn(window, widget, reason);
}

// Notes whether the user last pressed a key or a pointer's button; it looks at nothing else.
class LastInput final : public QObject {
public:
    static LastInput& shared() {
        static auto* input = [] {
            auto* made = new LastInput(qApp);
            qApp->installEventFilter(made);
            return made;
        }();
        return *input;
    }
    bool keyboard() const { return keyboard_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: keyboard_ = true; break;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin: keyboard_ = false; break;
        default: break;
        }
        return false;
    }

private:
    using QObject::QObject;
    bool keyboard_ = false;
};

// Qt sends the hide event before it moves the focus on, so an heir can take it first. With no heir
// shown yet, the parent keeps the focus until one shows (the list a scan brings), which takes it
// then unless the user has gone on meanwhile.
class HideWatcher : public QObject {
public:
    HideWatcher(QWidget* widget, std::vector<QWidget*> heirs) : QObject(widget) {
        for (QWidget* heir : heirs) {
            heirs_.emplace_back(heir);
            heir->installEventFilter(this);
        }
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched != parent()) {
            auto* heir = static_cast<QWidget*>(watched);
            // After the rest of what shows with it has laid out.
            if (keeper_ && hasOrGetsBackFocus(keeper_))
                QMetaObject::invokeMethod(this, [this, target = QPointer<QWidget>(heir)] {
                    if (keeper_ && target && hasOrGetsBackFocus(keeper_) && canTake(target)) give(target, reason());
                    keeper_ = nullptr;
                }, Qt::QueuedConnection);
            return false;
        }
        if (event->type() != QEvent::Hide || watched != parent()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Also while a dialog over the window has the keyboard: the window would give it to its
        // first control as it comes back.
        if (!holdsOrGetsBackFocus(widget)) return false;
        keeper_ = nullptr;
        for (QWidget* heir : heirs_)
            if (canTake(heir) && !widget->isAncestorOf(heir)) {
                give(heir, reason());
                return false;
            }
        if (QWidget* parent = widget->parentWidget(); parent && parent->isVisible()) {
            give(parent, reason());
            if (!heirs_.empty()) keeper_ = parent;
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> heirs_;
    QPointer<QWidget> keeper_; // the parent keeping the focus until an heir shows
};

// While no control holds the focus of `window`, a key pressed there gives it to `heir` first, and
// does its work from there (Tab goes on to the stop after it). Ends once anything takes the focus.
class OutcomeWait final : public QObject {
public:
    OutcomeWait(QWidget* window, QWidget* heir) : QObject(heir), window_(window), heir_(heir) {
        window->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now) deleteLater();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::KeyPress && !QApplication::focusWidget() && canTake(heir_))
            heir_->setFocus(Qt::TabFocusReason);
        return false;
    }

private:
    QPointer<QWidget> window_;
    QWidget* heir_; // the parent
};

} // namespace

Qt::FocusReason reason() { return LastInput::shared().keyboard() ? Qt::TabFocusReason : Qt::OtherFocusReason; }

void give(QWidget* widget) {
    if (widget && widget->isVisible()) give(widget, reason());
}

void pass(QWidget* leaving, QWidget* heir) {
    if (leaving && heir && holdsOrGetsBackFocus(leaving)) give(heir, reason());
}

void keepOnHide(QWidget* widget, std::vector<QWidget*> heirs) {
    LastInput::shared();
    new HideWatcher(widget, std::move(heirs));
}

void stepBack(QWidget* leaving) {
    if (!leaving || !holdsFocus(leaving)) return;
    for (QWidget* w = leaving->previousInFocusChain(); w && w != leaving; w = w->previousInFocusChain())
        if (takesFocus(w) && !leaving->isAncestorOf(w) && w->window() == leaving->window()) {
            w->setFocus(reason() == Qt::TabFocusReason ? Qt::BacktabFocusReason : Qt::OtherFocusReason);
            return;
        }
}

void resume(const QWidget* within, QWidget* heir) {
    const QWidget* focus = QApplication::focusWidget();
    if (heir && heir->isVisible() && focus && focus != heir && focus->focusPolicy() == Qt::NoFocus && within->isAncestorOf(focus))
        heir->setFocus(reason());
}

void outcomeLine(QWidget* line, QWidget* ringed, FocusRing ring) {
    LastInput::shared();
    // Focus it can be given, and a click may give it; Tab passes it by.
    line->setFocusPolicy(Qt::ClickFocus);
    ring.holder = line;
    ringFocus(ringed ? ringed : line, std::move(ring));
}

void toOutcome(QWidget* line, const QWidget* within) {
    const QWidget* focus = QApplication::focusWidget();
    if (focus && !within->isAncestorOf(focus)) return;
    if (line && line->isVisible() && !line->hasFocus()) give(line, reason());
}

void awaitOutcome(QWidget* leaving, QWidget* heir) {
    if (!leaving || !heir || !holdsFocus(leaving)) return;
    new OutcomeWait(leaving->window(), heir);
    // Qt tells a screen reader a cleared focus as a focus of the widget that lost it.
    const QuietFocus quiet;
    QApplication::focusWidget()->clearFocus();
}

int exec(QDialog& dialog) {
    LastInput::shared();
    const QPointer<QWidget> owner = dialog.parentWidget();
    const int result = dialog.exec();
    afterDialog(owner);
    return result;
}

void afterDialog(QWidget* owner) {
    QWidget* window = owner ? owner->window() : nullptr;
    const QWidget* active = QApplication::activeWindow();
    if (!window || !window->isVisible() || active == window || (active && active->isVisible())) return;
    // Qt dropped the window's activation while the popup still showed, or left the popup active
    // once it hid; made active now, the window gives the focus back to the control that had it.
    QApplication::setActiveWindow(window);
    if (QGuiApplication::focusWindow() != window->windowHandle()) window->activateWindow();
}

} // namespace quillmere::FocusHandOff
