#pragma once

#include <string>

#include "DesignSystem/EmptyState.h"

namespace quillmere {

// The empty state of a tab with nothing to list yet: a large symbol, a title, a message and the
// prominent button that starts the work (a spinner in its place while the work runs).
//
//   auto* prompt = new ScanPrompt("doc.badge.ellipsis", title, message, QStringLiteral("Analyze Storage"),
//                                 EmptyState::Ground::card, this);
//   connect(prompt, &ScanPrompt::actionChosen, store, &StorageModel::analyze);
//   ... on the model's change: prompt->setBusy(store.scanning());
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
