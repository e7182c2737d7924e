#pragma once

#include <string>
#include <vector>

class QWidget;

namespace quillmere {

// What an alert says: a message, the text under it and its buttons.
struct AlertText {
    enum class Style { informational, warning };

    Style style = Style::informational;
    std::string message;
    std::string informative;
    std::vector<std::string> buttons; // in order; the first is the default, the last answers Escape

    bool operator==(const AlertText&) const = default;
};

// Shows the alert application-modal, with its buttons right-aligned and the first rightmost,
// and returns the index of the button chosen. Every text is plain text. `floating` keeps it
// above other windows (an offer that appears on its own, not after a click).
int runAlert(const AlertText& text, QWidget* parent = nullptr, bool floating = false);

} // namespace quillmere
