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
};

// The sums of every application's rows by block of time, kept beside the history database so a
// ranking over any period reads at most one block's rows from it: day blocks before hoursFrom
// (where rows are coarse), hour blocks from it on (where the minutes are). A block also knows
// whether it holds rows of one minute or of 15 minutes, which maintenance rolls up.
class AppUsageTotals {
public:
    static constexpr int64_t kHour = 3'600;
    static constexpr int64_t kDay = 86'400;
    static constexpr uint8_t kMinuteRows = 1;
    static constexpr uint8_t kQuarterRows = 2;

    // Everything forgotten; hour blocks from hoursFrom (brought down to a day) on.
    void clear(int64_t hoursFrom);
    int64_t hoursFrom() const { return hoursFrom_; }

    // The start and length of the block a bucket falls in.
    std::pair<int64_t, int64_t> blockOf(int64_t bucket) const;
    // One row of an application (res 60 or 900 marks the block).
    void add(int64_t bucket, int64_t res, const std::string& appKey, const AppUsageSums& row);
    // Everything a block holds, read again from the database.
    void replace(int64_t blockStart, const std::vector<std::pair<std::string, AppUsageSums>>& apps,
                 uint8_t resolutions);
    // Blocks wholly before cutoff go; the one that straddles it is left for the caller to replace.
    void dropBefore(int64_t cutoff);
    // Folds the hour blocks before a later hoursFrom into their days.
    void moveHoursFrom(int64_t hoursFrom);
    // Starts of the blocks holding rows of a kind (kMinuteRows, kQuarterRows) that begin before
    // `before`, oldest first.
    std::vector<int64_t> blocksWith(uint8_t kind, int64_t before) const;
    // Starts of the blocks that hold rows in [from, to).
    std::vector<int64_t> blocksOver(int64_t from, int64_t to) const;

    // Where a ranking from `since` stops reading the database: the start of the first whole block.
    int64_t edge(int64_t since) const;
    // The sums of every block from edge on, by application.
    std::unordered_map<std::string, AppUsageSums> sumsFrom(int64_t edge) const;

private:
    struct Block {
        uint8_t resolutions = 0;
        std::vector<std::pair<uint32_t, AppUsageSums>> apps; // by interned key
    };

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
