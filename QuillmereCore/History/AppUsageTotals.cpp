/*
 * Keeps per-application sums in two ordered maps of blocks, days and hours, split at hoursFrom_.
 * Additions and replacements find their map by that border; moveHoursFrom() shifts it later and
 * dropBefore() trims the old end. For a ranking, edge() gives the first whole block and sumsFrom()
 * merges the blocks from there on. Application keys are interned as indices into keys_, so an id
 * holds until clear().
 */
#include "History/AppUsageTotals.h"

#include "Utilities/Saturating.h"

namespace quillmere {

namespace {

using Saturating::pinned;

// Bucket arithmetic that rounds toward minus infinity, as blocks do, and never wraps.
int64_t floorTo(int64_t value, int64_t step) {
    // Division truncates toward zero, so a negative value with a remainder needs one less: -1 in
    // steps of 3,600 gives quotient 0, then -1, and a start of -3,600.
    __int128 quotient = value / step;
    if (value % step != 0 && value < 0) --quotient;
    return pinned(quotient * step);
}

int64_t ceilTo(int64_t value, int64_t step) {
    // The ceiling is the negated floor of the negated value: 3,601 in steps of 3,600 gives -7,200,
    // so 7,200. Negating in 128 bits keeps the lowest int64_t from overflowing.
    return pinned(-static_cast<__int128>(floorTo(pinned(-static_cast<__int128>(value)), step)));
}

int64_t endOf(int64_t start, int64_t length) { return Saturating::subtract(start, -static_cast<__int128>(length)); }

} // namespace

void AppUsageSums::add(const AppUsageSums& other) {
    cpuSeconds += other.cpuSeconds;
    memSeconds += other.memSeconds;
    seconds += other.seconds;
    energyJ += other.energyJ;
    diskWrite += other.diskWrite;
    diskRead += other.diskRead;
    netIn += other.netIn;
    netOut += other.netOut;
    if (other.memMax) memMax = std::max(memMax.value_or(*other.memMax), *other.memMax);
    rows += other.rows;
}

// Fields can come out negative: 15 rows folded into one give rows = -14, which add() then takes
// off the count. memMax stays empty, so add() keeps the maximum already there.
AppUsageSums AppUsageSums::change(const AppUsageSums& before, const AppUsageSums& after) {
    return AppUsageSums{.cpuSeconds = after.cpuSeconds - before.cpuSeconds,
                        .memSeconds = after.memSeconds - before.memSeconds,
                        .seconds = after.seconds - before.seconds,
                        .energyJ = after.energyJ - before.energyJ,
                        .diskWrite = after.diskWrite - before.diskWrite,
                        .diskRead = after.diskRead - before.diskRead,
                        .netIn = after.netIn - before.netIn,
                        .netOut = after.netOut - before.netOut,
                        .rows = after.rows - before.rows};
}

void AppUsageTotals::clear(int64_t hoursFrom) {
    // The border sits on a day start so that no day block overlaps an hour block.
    hoursFrom_ = floorTo(hoursFrom, kDay);
    days_.clear();
    hours_.clear();
    keys_.clear();
    ids_.clear();
}

std::pair<int64_t, int64_t> AppUsageTotals::blockOf(int64_t bucket) const {
    const int64_t length = bucket < hoursFrom_ ? kDay : kHour;
    return {floorTo(bucket, length), length};
}

uint32_t AppUsageTotals::idOf(const std::string& appKey) {
    // The candidate id is the size of keys_, the index the key gets when pushed; a known key keeps
    // its first id.
    auto [it, added] = ids_.try_emplace(appKey, static_cast<uint32_t>(keys_.size()));
    if (added) keys_.push_back(appKey);
    return it->second;
}

void AppUsageTotals::add(int64_t bucket, const std::string& appKey, const AppUsageSums& sums) {
    const int64_t start = blockOf(bucket).first;
    addTo(blocksAt(start)[start], idOf(appKey), sums);
}

void AppUsageTotals::addTo(Block& block, uint32_t id, const AppUsageSums& sums) {
    auto app = std::find_if(block.begin(), block.end(), [id](const auto& entry) { return entry.first == id; });
    if (app == block.end()) block.emplace_back(id, sums);
    else app->second.add(sums);
}

void AppUsageTotals::replace(int64_t blockStart, const std::vector<std::pair<std::string, AppUsageSums>>& apps) {
    auto& blocks = blocksAt(blockStart);
    if (apps.empty()) {
        blocks.erase(blockStart);
        return;
    }
    Block block;
    block.reserve(apps.size());
    // Repeated keys are not merged here, so each application is expected once.
    for (const auto& [key, sums] : apps) block.emplace_back(idOf(key), sums);
    blocks.insert_or_assign(blockStart, std::move(block));
}

void AppUsageTotals::dropBefore(int64_t cutoff) {
    // Blocks are ordered by start, so the walk stops at the first that ends after cutoff. The day
    // block at 0 goes at cutoff 86,400 and stays at 86,399.
    for (auto [blocks, length] : {std::pair{&days_, kDay}, std::pair{&hours_, kHour}})
        for (auto it = blocks->begin(); it != blocks->end() && endOf(it->first, length) <= cutoff;)
            it = blocks->erase(it);
}

void AppUsageTotals::moveHoursFrom(int64_t hoursFrom) {
    hoursFrom = floorTo(hoursFrom, kDay);
    // The border only moves forward, since a day's sums can't be split back into hours.
    if (hoursFrom <= hoursFrom_) return;
    for (auto it = hours_.begin(); it != hours_.end() && it->first < hoursFrom; it = hours_.erase(it)) {
        Block& day = days_[floorTo(it->first, kDay)];
        for (const auto& [id, sums] : it->second) addTo(day, id, sums);
    }
    hoursFrom_ = hoursFrom;
}

int64_t AppUsageTotals::edge(int64_t since) const {
    // With hoursFrom_ at 86,400, a since of 90,001 gives 93,600, the next hour; a since of 1 gives
    // 86,400, where the hour blocks begin.
    return ceilTo(since, since >= hoursFrom_ ? kHour : kDay);
}

std::unordered_map<std::string, AppUsageSums> AppUsageTotals::sumsFrom(int64_t edge) const {
    // Summed by id, so key strings are hashed only for the result; an application with no block
    // from edge on is left out.
    std::vector<std::optional<AppUsageSums>> byId(keys_.size());
    for (const auto* blocks : {&days_, &hours_})
        for (auto it = blocks->lower_bound(edge); it != blocks->end(); ++it)
            for (const auto& [id, sums] : it->second) {
                if (byId[id]) byId[id]->add(sums);
                else byId[id] = sums;
            }
    std::unordered_map<std::string, AppUsageSums> out;
    for (size_t id = 0; id < byId.size(); ++id)
        if (byId[id]) out.emplace(keys_[id], *byId[id]);
    return out;
}

} // namespace quillmere
