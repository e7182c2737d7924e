/*
 * Runs an external tool once per sample and turns its byte totals into rates per process. The text
 * goes through parse, the totals are split into one map per direction, and each map feeds its own
 * tracker with the same time; the two sets of rates are then joined by pid. A run without output
 * leaves the trackers unfed and marks the sampler unavailable until a later run succeeds.
 */
#include "Collectors/NettopSampler.h"

#include <charconv>
#include <vector>

#include <unistd.h>

#include "Platform/Command.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere {

namespace {

// Empty fields are kept so that columns hold their positions: "a,,b" gives "a", "" and "b", and an
// empty line gives one empty field.
std::vector<std::string_view> splitKeepingEmpty(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t end = line.find(separator, start);
        if (end == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

NettopSampler::NettopSampler()
    : runner_([] {
          return Command::run(kToolPath, {"-P", "-L", "1", "-x", "-n", "-J", "bytes_in,bytes_out"}, 4);
      }),
      isAvailable_(::access(kToolPath, X_OK) == 0) {}

NettopSampler::NettopSampler(Runner runner) : runner_(std::move(runner)) {}

std::unordered_map<int32_t, NettopSampler::Rates> NettopSampler::sample(double at) {
    auto text = runner_ ? runner_() : std::nullopt;
    if (!text) {
        isAvailable_ = false;
        return lastRates_;
    }
    isAvailable_ = true;
    std::unordered_map<int32_t, uint64_t> in, out;
    for (const auto& [pid, totals] : parse(*text)) {
        in.emplace(pid, totals.bytesIn);
        out.emplace(pid, totals.bytesOut);
    }
    const auto inRates = inTracker_.rates(in, at);
    const auto outRates = outTracker_.rates(out, at);
    std::unordered_map<int32_t, Rates> result;
    // Indexing creates a missing entry with both rates 0, so a pid known in one direction only
    // still gets a complete pair.
    for (const auto& [pid, rate] : inRates) result[pid].inRate = rate;
    for (const auto& [pid, rate] : outRates) result[pid].outRate = rate;
    lastRates_ = result;
    return result;
}

std::unordered_map<int32_t, NettopSampler::Totals> NettopSampler::parse(std::string_view text) {
    std::unordered_map<int32_t, Totals> totals;
    bool header = true;
    TextLines::forEach(text, [&](std::string_view line) {
        if (line.empty()) return;
        // The first line that is not empty is taken as the header, whatever it says.
        if (header) {
            header = false;
            return;
        }
        auto fields = splitKeepingEmpty(line, ',');
        if (fields.size() < 3) return;
        // The last dot counts, since a name may contain dots itself: "my.app.512" is pid 512.
        auto dot = fields[0].rfind('.');
        if (dot == std::string_view::npos || dot + 1 == fields[0].size()) return;
        auto pid = Text::parseWhole<int32_t>(fields[0].substr(dot + 1));
        auto bytesIn = Text::parseWhole<uint64_t>(fields[1]);
        auto bytesOut = Text::parseWhole<uint64_t>(fields[2]);
        if (!pid || !bytesIn || !bytesOut) return;
        auto& entry = totals[*pid];
        entry.bytesIn += *bytesIn;
        entry.bytesOut += *bytesOut;
    });
    return totals;
}

} // namespace quillmere
