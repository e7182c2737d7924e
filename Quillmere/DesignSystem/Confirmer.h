#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What a dialog asks, without widgets: the storage model, the process actions, the crash offer and
// the update prompts build these; ConfirmDialog shows them. All texts are plain text.
namespace quillmere {

enum class ConfirmStyle { informational, warning };

struct ConfirmButton {
    std::string title;
    bool destructive = false; // drawn red
    bool enabled = true;
    bool cancel = false;      // choosing it answers "cancelled"; it stands leftmost and Escape chooses it

    bool operator==(const ConfirmButton&) const = default;
};

// A question put to the user. The first button is the default (rightmost, focused first, so
// Return presses it until the focus moves); the others stand to its left in order, a cancel
// button leftmost.
struct ConfirmRequest {
    ConfirmStyle style = ConfirmStyle::warning;
    std::string message;
    std::string informative;
    std::vector<ConfirmButton> buttons; // in the order of importance, the cancel button last

    bool operator==(const ConfirmRequest&) const = default;
};

// Asks the user and waits for the answer: the index of the chosen button, or absent when the
// user cancelled (the cancel button, Escape, closing the window).
class Confirmer {
public:
    virtual ~Confirmer() = default;
    virtual std::optional<size_t> confirm(const ConfirmRequest& request) = 0;
};

// An alert by its button titles: the first is the default, the last answers Escape (with one
// button, that one).
struct AlertText {
    using Style = ConfirmStyle;

    Style style = Style::informational;
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;

    bool operator==(const AlertText&) const = default;

    // The same alert as a request: with two buttons or more the last is the cancel button.
    ConfirmRequest request() const {
        ConfirmRequest out{.style = style, .message = message, .informative = informative, .buttons = {}};
        for (size_t i = 0; i < buttons.size(); ++i)
            out.buttons.push_back({.title = buttons[i], .cancel = buttons.size() > 1 && i + 1 == buttons.size()});
        return out;
    }
};

} // namespace quillmere
