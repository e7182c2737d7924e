#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "DesignSystem/Confirmer.h"

namespace quillmere::test {

// Answers each confirmation with the next scripted button (absent = cancel), `whenEmpty` once the
// script has run out, and keeps every request it was shown.
class ScriptedConfirmer : public Confirmer {
public:
    std::deque<std::optional<size_t>> answers;
    std::optional<size_t> whenEmpty;
    std::vector<ConfirmRequest> asked;

    std::optional<size_t> confirm(const ConfirmRequest& request) override {
        asked.push_back(request);
        if (answers.empty()) return whenEmpty;
        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The button titles of the i-th request.
    std::vector<std::string> titles(size_t i) const {
        std::vector<std::string> out;
        for (const auto& b : asked.at(i).buttons) out.push_back(b.title);
        return out;
    }
};

} // namespace quillmere::test
