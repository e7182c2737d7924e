#pragma once

#include <optional>
#include <string>

#include "DesignSystem/Surface.h"

namespace quillmere {

class Button;

// A centred symbol, title and message on a glass panel, for a page or list with nothing to show
// yet, optionally with one action under the message ("Open Projects", "Analyze"):
//
//   auto* empty = new EmptyState(qs(P::kEmptyTitle), "brain", qs(P::kEmptyMessage), this);
//   empty->setAction(qs(P::kOpenProjects));
//   connect(empty, &EmptyState::actionChosen, this, [this] { ... });
//
// The panel spans its card's width and is at least 180 px high; texts wrap and are plain text.
class EmptyState : public GlassPanel {
    Q_OBJECT
public:
    EmptyState(const QString& title, std::string symbol, const QString& message, QWidget* parent = nullptr);

    // Shows a button with this title under the message (secondary, or the view's primary action).
    void setAction(const QString& title, bool primary = false);
    Button* actionButton() const { return action_; }

signals:
    void actionChosen();

private:
    Button* action_ = nullptr;
};

} // namespace quillmere
