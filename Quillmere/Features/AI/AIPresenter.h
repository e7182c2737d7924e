#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Models/SystemSnapshot.h"

// The local AI page without widgets: a card per runtime process with its loaded models.
namespace quillmere::AIPresenter {

inline constexpr std::string_view kSubtitle = "Ollama, LM Studio and llama.cpp runtimes running on this computer. "
                                              "Quillmere only asks servers on 127.0.0.1.";
inline constexpr std::string_view kEmptyTitle = "No local AI runtime is running";
inline constexpr std::string_view kSymbol = "brain";
inline constexpr std::string_view kEmptyMessage =
    "Start Ollama or LM Studio and loaded models will show up here with their memory and GPU use.";
inline constexpr std::string_view kStop = "Stop\u2026";

struct Stat {
    std::string label;
    std::string value;
    bool operator==(const Stat&) const = default;
};

struct Card {
    int32_t pid = 0;     // the identity
    std::string title;   // the runtime
    std::string process; // the process's name, trailing the title
    std::vector<Stat> stats;
    bool hasProcess = false; // the "Stop…" button shows
    bool canStop = false;    // and is enabled
    bool operator==(const Card&) const = default;
};

struct View {
    bool empty = true;
    std::vector<Card> cards; // in the snapshot's order
    bool operator==(const View&) const = default;
};

View present(const SystemSnapshot& snapshot);

} // namespace quillmere::AIPresenter
