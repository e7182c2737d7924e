#pragma once

#include <string>

#include "DesignSystem/EmptyState.h"

namespace quillmere {

// The empty state of a tab with nothing to list yet: a large symbol, a title, a message and, when
// the tab itself starts the work, its button (a spinner in its place while the work runs). The
// storage analysis has one button, in the page header; a prompt that waits for it has none.
//
//   auto* prompt = new ScanPrompt("arrow.down.circle", title, message, QStringLiteral("Scan Downloads"), this);
//   connect(prompt, &ScanPrompt::actionChosen, this, [this] { store_.scanFolder(path); });
//   ... on the model's change: prompt->setBusy(store.scanningFolder(path));
//
// Texts are plain text. It takes the full width and at least 220 px of height.
class ScanPrompt : public EmptyState {
    Q_OBJECT
public:
    // An empty `button` shows none.
    ScanPrompt(std::string symbol, const QString& title, const QString& message, const QString& button,
               Ground ground, QWidget* parent = nullptr);

    Button* button() const { return actionButton(); }
};

} // namespace quillmere
