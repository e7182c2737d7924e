/*
 * Turns the text of one `ps` run into a CPU share and resident size per pid. The text is parsed
 * into running totals, the CPU totals go through the rate tracker, and the two are joined again by
 * pid. The tracker's baseline and the last result carry over between calls, so times passed in
 * must advance for rates to appear.
 */
#include "Collectors/SystemProcessSampler.h"

#include <charconv>
#include <cmath>

#include "Platform/Command.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/ByteUnits.h"
#include "Utilities/TextNumbers.h"

namespace quillmere {

SystemProcessSampler::SystemProcessSampler()
    : runner_([] { return Command::run(kToolPath, {"-axo", "pid=,time=,rss="}, 4); }) {}

SystemProcessSampler::SystemProcessSampler(Runner runner) : runner_(std::move(runner)) {}

std::unordered_map<int32_t, SystemProcessSampler::Entry> SystemProcessSampler::sample(double at) {
    auto text = runner_ ? runner_() : std::nullopt;
    // A failed run leaves the tracker untouched too, so the next good one averages over the whole
    // gap: 500 centiseconds at 10 s and 700 at 14 s give 50 per second, half a core, whatever
    // failed in between.
    if (!text) return last_;
    const auto totals = parse(*text);
    std::unordered_map<int32_t, uint64_t> centis;
    centis.reserve(totals.size());
    for (const auto& [pid, t] : totals) centis.emplace(pid, t.centis);
    const auto rates = cpuTracker_.rates(centis, at);
    std::unordered_map<int32_t, Entry> entries;
    entries.reserve(totals.size());
    for (const auto& [pid, t] : totals) {
        auto rate = rates.find(pid);
        // The rate is in centiseconds per second, hence the division by 100. A pid without a rate,
        // such as one just seen, is still listed, with 0 CPU and its real size.
        entries.emplace(pid, Entry{.cpu = (rate == rates.end() ? 0.0 : rate->second) / 100, .rss = t.rssKB * ByteUnits::KiB});
    }
    last_ = entries;
    return entries;
}

std::unordered_map<int32_t, SystemProcessSampler::Totals> SystemProcessSampler::parse(std::string_view text) {
    std::unordered_map<int32_t, Totals> totals;
    TextLines::forEach(text, [&](std::string_view line) {
        auto fields = TextLines::fields(line);
        if (fields.size() < 3) return;
        auto pid = Text::parseWhole<int32_t>(fields[0]);
        auto centis = parseCPUTime(fields[1]);
        auto rssKB = Text::parseWhole<uint64_t>(fields[2]);
        if (!pid || !centis || !rssKB) return;
        totals.insert_or_assign(*pid, Totals{.centis = *centis, .rssKB = *rssKB});
    });
    return totals;
}

std::optional<uint64_t> SystemProcessSampler::parseCPUTime(std::string_view text) {
    double days = 0;
    std::string_view clock = text;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        // An unreadable day count counts as none; the clock part still decides.
        if (auto d = Text::parseWhole<uint64_t>(text.substr(0, dash))) days = static_cast<double>(*d);
        clock = text.substr(dash + 1);
    }
    double seconds = 0;
    bool anyPiece = false;
    size_t start = 0;
    // Pieces run from the largest unit down, each step multiplying the sum by 60: "1:02.50" gives
    // 1, then 62.5 seconds, so 6250. "2-03:04:05" gives 11045 seconds plus two days, so 18384500.
    while (start <= clock.size()) {
        size_t end = clock.find(':', start);
        if (end == std::string_view::npos) end = clock.size();
        std::string_view piece = clock.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        // from_chars takes no leading plus but does take a minus, so both are handled by hand
        // here.
        if (piece.front() == '+') piece.remove_prefix(1);
        if (!piece.empty() && piece.front() == '-') return std::nullopt;
        double value = 0;
        auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (piece.empty() || ec != std::errc() || ptr != piece.data() + piece.size()) return std::nullopt;
        seconds = seconds * 60 + value;
        anyPiece = true;
    }
    // Text without a single number, such as "" or "3-", is unreadable rather than zero.
    if (!anyPiece) return std::nullopt;
    const double centis = (days * 86400 + seconds) * 100;
    // "nan", "inf" or a count past 64 bits cannot become an integer.
    if (!std::isfinite(centis) || centis < 0 || centis >= 18446744073709551616.0) return std::nullopt;
    return static_cast<uint64_t>(centis);
}

} // namespace quillmere
