#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

enum class ConfirmStyle { informational, warning };

struct ConfirmButton {
    std::string title;
    bool destructive = false; // drawn as dangerous; never the Return key's button
    bool enabled = true;
    bool cancel = false;      // choosing it answers "cancelled"

    bool operator==(const ConfirmButton&) const = default;
};

// A question put to the user before anything is removed or run. Texts are plain text.
struct ConfirmRequest {
    ConfirmStyle style = ConfirmStyle::warning;
    std::string message;
    std::string informative;
    std::vector<ConfirmButton> buttons; // in display order, the cancel button last

    bool operator==(const ConfirmRequest&) const = default;
};

// Asks the user and waits for the answer: the index of the chosen button, or absent when the
// user cancelled (the cancel button, Escape, closing the window).
class Confirmer {
public:
    virtual ~Confirmer() = default;
    virtual std::optional<size_t> confirm(const ConfirmRequest& request) = 0;
};

} // namespace quillmere
