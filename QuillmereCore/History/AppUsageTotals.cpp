#include "History/AppUsageTotals.h"

#include <algorithm>
#include <limits>

namespace quillmere {

namespace {

int64_t pinned(__int128 value) {
    return static_cast<int64_t>(std::clamp<__int128>(value, std::numeric_limits<int64_t>::min(),
                                                     std::numeric_limits<int64_t>::max()));
}

// Bucket arithmetic that rounds toward minus infinity, as blocks do, and never wraps.
int64_t floorTo(int64_t value, int64_t step) {
    __int128 quotient = value / step;
    if (value % step != 0 && value < 0) --quotient;
    return pinned(quotient * step);
}

int64_t ceilTo(int64_t value, int64_t step) {
    return pinned(-static_cast<__int128>(floorTo(pinned(-static_cast<__int128>(value)), step)));
}

int64_t endOf(int64_t start, int64_t length) { return pinned(static_cast<__int128>(start) + length); }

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

void AppUsageTotals::clear(int64_t hoursFrom) {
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
    auto [it, added] = ids_.try_emplace(appKey, static_cast<uint32_t>(keys_.size()));
    if (added) keys_.push_back(appKey);
    return it->second;
}

void AppUsageTotals::add(int64_t bucket, int64_t res, const std::string& appKey, const AppUsageSums& row) {
    const int64_t start = blockOf(bucket).first;
    Block& block = blocksAt(start)[start];
    if (res == 60) block.resolutions |= kMinuteRows;
    if (res == 900) block.resolutions |= kQuarterRows;
    addTo(block, idOf(appKey), row);
}

void AppUsageTotals::addTo(Block& block, uint32_t id, const AppUsageSums& sums) {
    auto app =
        std::find_if(block.apps.begin(), block.apps.end(), [id](const auto& entry) { return entry.first == id; });
    if (app == block.apps.end()) block.apps.emplace_back(id, sums);
    else app->second.add(sums);
}

void AppUsageTotals::replace(int64_t blockStart, const std::vector<std::pair<std::string, AppUsageSums>>& apps,
                             uint8_t resolutions) {
    auto& blocks = blocksAt(blockStart);
    if (apps.empty()) {
        blocks.erase(blockStart);
        return;
    }
    Block block{.resolutions = resolutions};
    block.apps.reserve(apps.size());
    for (const auto& [key, sums] : apps) block.apps.emplace_back(idOf(key), sums);
    blocks.insert_or_assign(blockStart, std::move(block));
}

void AppUsageTotals::dropBefore(int64_t cutoff) {
    for (auto [blocks, length] : {std::pair{&days_, kDay}, std::pair{&hours_, kHour}})
        for (auto it = blocks->begin(); it != blocks->end() && endOf(it->first, length) <= cutoff;)
            it = blocks->erase(it);
}

void AppUsageTotals::moveHoursFrom(int64_t hoursFrom) {
    hoursFrom = floorTo(hoursFrom, kDay);
    if (hoursFrom <= hoursFrom_) return;
    for (auto it = hours_.begin(); it != hours_.end() && it->first < hoursFrom; it = hours_.erase(it)) {
        Block& day = days_[floorTo(it->first, kDay)];
        day.resolutions |= it->second.resolutions;
        for (const auto& [id, sums] : it->second.apps) addTo(day, id, sums);
    }
    hoursFrom_ = hoursFrom;
}

std::vector<int64_t> AppUsageTotals::blocksWith(uint8_t kind, int64_t before) const {
    std::vector<int64_t> starts;
    for (const auto* blocks : {&days_, &hours_})
        for (auto it = blocks->begin(); it != blocks->end() && it->first < before; ++it)
            if (it->second.resolutions & kind) starts.push_back(it->first);
    return starts;
}

std::vector<int64_t> AppUsageTotals::blocksOver(int64_t from, int64_t to) const {
    std::vector<int64_t> starts;
    for (auto [blocks, length] : {std::pair{&days_, kDay}, std::pair{&hours_, kHour}})
        for (auto it = blocks->lower_bound(floorTo(from, length)); it != blocks->end() && it->first < to; ++it)
            if (endOf(it->first, length) > from) starts.push_back(it->first);
    return starts;
}

int64_t AppUsageTotals::edge(int64_t since) const {
    return ceilTo(since, since >= hoursFrom_ ? kHour : kDay);
}

std::unordered_map<std::string, AppUsageSums> AppUsageTotals::sumsFrom(int64_t edge) const {
    std::vector<std::optional<AppUsageSums>> byId(keys_.size());
    for (const auto* blocks : {&days_, &hours_})
        for (auto it = blocks->lower_bound(edge); it != blocks->end(); ++it)
            for (const auto& [id, sums] : it->second.apps) {
                if (byId[id]) byId[id]->add(sums);
                else byId[id] = sums;
            }
    std::unordered_map<std::string, AppUsageSums> out;
    for (size_t id = 0; id < byId.size(); ++id)
        if (byId[id]) out.emplace(keys_[id], *byId[id]);
    return out;
}

} // namespace quillmere
