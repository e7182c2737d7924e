/*
 * Sets up an EmptyState as a tab's prompt, with a large action button if it has a title and a
 * minimum height.
 */
#include "Features/Storage/Components/ScanPrompt.h"

namespace quillmere {

ScanPrompt::ScanPrompt(std::string symbol, const QString& title, const QString& message, const QString& button,
                       Ground ground, QWidget* parent)
    : EmptyState(title, std::move(symbol), message, ground, parent) {
    if (!button.isEmpty()) setAction(button, true, {}, Button::Size::large);
    setMinimumHeight(220);
}

} // namespace quillmere

#include "moc_ScanPrompt.cpp"
