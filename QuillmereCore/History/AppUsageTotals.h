#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmere {

// What a ranking of applications adds up over some rows of app_samples, for one application.
struct AppUsageSums {
    double cpuSeconds = 0; // Σ cpu × res
    double memSeconds = 0; // Σ mem × res
    double seconds = 0;    // Σ res
    double energyJ = 0;
    double diskWrite = 0;
    double diskRead = 0;
    double netIn = 0;
    double netOut = 0;
    std::optional<double> memMax;
    int64_t rows = 0;

    bool operator==(const AppUsageSums&) const = default;

    void add(const AppUsageSums& other);
    // What turns `before` into `after`, maxima aside (a maximum cannot be taken back).
    static AppUsageSums change(const AppUsageSums& before, const AppUsageSums& after);
};

// The sums of every application's rows by block of time, kept beside the history database so a
// ranking over any period reads at most one block's rows from it: day blocks before hoursFrom
// (where rows are coarse), hour blocks from it on (where the minutes are).
class AppUsageTotals {
public:
    static constexpr int64_t kHour = 3'600;
    static constexpr int64_t kDay = 86'400;

    // Everything forgotten; hour blocks from hoursFrom (brought down to a day) on.
    void clear(int64_t hoursFrom);

    // The start and length of the block a bucket falls in.
    std::pair<int64_t, int64_t> blockOf(int64_t bucket) const;
    // One row of an application, or a change to its rows, in the block of `bucket`.
    void add(int64_t bucket, const std::string& appKey, const AppUsageSums& sums);
    // Everything a block holds, read again from the database.
    void replace(int64_t blockStart, const std::vector<std::pair<std::string, AppUsageSums>>& apps);
    // Blocks wholly before cutoff go; the one that straddles it is left for the caller to replace.
    void dropBefore(int64_t cutoff);
    // Folds the hour blocks before a later hoursFrom into their days.
    void moveHoursFrom(int64_t hoursFrom);

    // Where a ranking from `since` stops reading the database: the start of the first whole block.
    int64_t edge(int64_t since) const;
    // The sums of every block from edge on, by application.
    std::unordered_map<std::string, AppUsageSums> sumsFrom(int64_t edge) const;

private:
    // The applications of one block, by interned key.
    using Block = std::vector<std::pair<uint32_t, AppUsageSums>>;

    uint32_t idOf(const std::string& appKey);
    static void addTo(Block& block, uint32_t id, const AppUsageSums& sums);
    std::map<int64_t, Block>& blocksAt(int64_t start) { return start < hoursFrom_ ? days_ : hours_; }

    int64_t hoursFrom_ = 0;
    std::map<int64_t, Block> days_;
    std::map<int64_t, Block> hours_;
    std::vector<std::string> keys_; // application keys seen, by id
    std::unordered_map<std::string, uint32_t> ids_;
};

} // namespace quillmere
