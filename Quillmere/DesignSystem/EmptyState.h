#pragma once

#include <optional>
#include <string>

#include "DesignSystem/Button.h"
#include "DesignSystem/Surface.h"

class QStackedWidget;

namespace quillmere {

class Label;

// The one way a page, tab or list says it has nothing to show yet: a centred symbol, an optional
// title and a message, optionally with one action under them, or a spinner in the action's place
// while the work it started runs (so it cannot be pressed twice).
//
//   auto* empty = new EmptyState(qs(P::kEmptyTitle), "brain", qs(P::kEmptyMessage), this);
//   empty->setAction(qs(P::kOpenProjects));
//   connect(empty, &EmptyState::actionChosen, this, [this] { ... });
//
// On its own it stands on a glass panel as wide as its card and at least 180 px high; inside a
// card (Ground::card) it draws no panel of its own and is smaller. Texts wrap within 440 px and are
// plain text.
class EmptyState : public GlassPanel {
    Q_OBJECT
public:
    enum class Ground { panel, card };

    EmptyState(const QString& title, std::string symbol, const QString& message, QWidget* parent = nullptr);
    EmptyState(const QString& title, std::string symbol, const QString& message, Ground ground, QWidget* parent = nullptr);

    // Shows a button with this title under the message (secondary, or the view's primary action),
    // with a symbol before the title when one is named.
    void setAction(const QString& title, bool primary = false, std::string symbol = {},
                   Button::Size size = Button::Size::regular);
    Button* actionButton() const { return action_; }
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    // An empty title shows none.
    void setTexts(const QString& title, const QString& message);
    QString title() const;
    QString message() const;

signals:
    void actionChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void balanceMessage();
    void describeAction();

    Ground ground_;
    Label* title_ = nullptr;
    Label* message_ = nullptr;
    QStackedWidget* actionSlot_ = nullptr;
    Button* action_ = nullptr;
    bool busy_ = false;
};

} // namespace quillmere
