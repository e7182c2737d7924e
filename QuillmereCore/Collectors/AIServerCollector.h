#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Models/AIWorkload.h"
#include "Models/ListeningPort.h"

// The loaded models of the local AI servers on the loopback address. Stateless; callable from
// any thread.
namespace quillmere::AIServerCollector {

// Reading stops after the chunk that passes this.
inline constexpr size_t kMaxAnswer = 8'388'608;

// Which loopback ports are the two servers (tests move them to ephemeral ports).
struct AIServers {
    uint16_t ollamaPort = 11434;   // asked at "/api/ps"
    uint16_t lmStudioPort = 1234;  // asked at "/api/v0/models"
    double timeout = 1.5;          // per request, seconds
};

// Asks each server that a TCP listener on a loopback or wildcard address shows, at 127.0.0.1,
// with no proxy. All requests run at once; answers are applied in the order of `listening`, so a
// later entry of the same pid replaces an earlier one. A server that fails is left out.
AIModelMap aiModels(const std::vector<ListeningPort>& listening, const AIServers& servers = {});

// Body parsers; absent when the body is not the expected JSON.
std::optional<LoadedModels> ollamaModels(std::string_view body);
std::optional<LoadedModels> lmStudioModels(std::string_view body);

} // namespace quillmere::AIServerCollector
