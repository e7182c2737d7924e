#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Storage/StorageTypes.h"
#include "DesignSystem/Tone.h"
#include "Features/Storage/Components/CapacitySegment.h"
#include "Features/Storage/FilesMode.h"
#include "History/HistoryRecords.h"
#include "Storage/CleanupCatalog.h"
#include "Storage/StorageModels.h"

// What the storage overview tab shows, without widgets: the capacity hero, the suggestions, the
// four analysis cards and the used-space trend, all derived afresh from the storage model's state.
namespace quillmere::StorageOverviewPresenter {

inline constexpr double kGridMinimum = 430;
inline constexpr double kGridSpacing = 16;
inline constexpr uint64_t kSuggestionThreshold = 50'000'000;
inline constexpr int64_t kUnreadableTolerated = 20;
inline constexpr double kOldAppAge = 15'552'000; // 180 days
inline constexpr int kBarHeight = 22;
inline constexpr int kBucketChartHeight = 150;
inline constexpr int kTrendHeight = 150;

inline constexpr std::string_view kCapacityUnavailable = "Couldn't read the startup disk's capacity.";
inline constexpr std::string_view kAnalyzeButton = "Analyze Storage";
inline constexpr std::string_view kAnalyzePrompt =
    "Analyze Storage to break this down by kind and find what's taking space. It only reads file sizes.";
inline constexpr std::string_view kPromptSymbol = "waveform.path.ecg";
inline constexpr std::string_view kTrendTitle = "Used space over time";
inline constexpr std::string_view kTrendSymbol = "chart.line.uptrend.xyaxis";
inline constexpr std::string_view kTrendUnavailable =
    "Quillmere records how full your disk is each time you open this page. The trend appears after a couple of visits.";
inline constexpr std::string_view kSuggestionsTitle = "Ways to free up space";
inline constexpr std::string_view kSuggestionsSymbol = "sparkles";
inline constexpr std::string_view kReview = "Review";
inline constexpr std::string_view kLooking = "Looking for things to clean up\u2026";
inline constexpr std::string_view kTidySymbol = "checkmark.seal";
inline constexpr std::string_view kNothingObvious =
    "Nothing obvious to clean in the usual places. Analyze Storage for a deeper look.";
inline constexpr std::string_view kNothingStandsOut = "Nothing stands out. Your computer looks tidy.";
inline constexpr std::string_view kExplore = "Explore";
inline constexpr std::string_view kInHome = "in ~";

// What the tab reads of the storage model; references into it, valid for one presentation.
struct Inputs {
    const std::optional<DiskCapacity>& capacity;
    const std::optional<ScanResult>& scan;
    bool scanning = false;
    std::optional<uint64_t> applicationsBytes;
    const std::vector<StorageRecord>& trend;
    const std::map<std::string, CleanupScan>& cleanup;
    const std::map<std::string, ScanResult>& folderScans;
    const std::optional<std::vector<FileEntry>>& apps;
    std::string home;      // the listing the folders card reads
    std::string downloads; // the folder scan suggestion 6 reads (the XDG Downloads folder)
    Date now = 0;
};

// Locale-dependent texts, handed in by the widget: counts with digit grouping, a short date.
struct Locale {
    std::function<std::string(int64_t)> grouped;
    std::function<std::string(Date)> shortDate;
};

// The capacity bar's segments: kinds of the last analysis (applications with the applications
// folder), then "System & Other Volumes", or "Used" without an analysis; then "Purgeable" and
// "Available". Empty without a capacity.
std::vector<CapacitySegment> segments(const Inputs& in);

enum class HeroFooter { none, analyze, analyzing, unreadable };

struct Hero {
    std::optional<std::string> unavailable; // no capacity: only this note
    std::string available;                  // the big figure
    std::string caption;                    // "available of 500 GB on Startup Disk"
    std::string used;                       // "72% used"
    bool usedHigh = false;                  // above 0.9: red
    std::optional<std::string> purgeable;
    std::vector<CapacitySegment> bar;
    std::vector<CapacitySegment> legend; // the bar without "free"
    uint64_t legendTotal = 0;            // used + available, so the shares add to 100 %
    HeroFooter footer = HeroFooter::none;
    std::string unreadable; // "21 folders couldn't be read."
    bool operator==(const Hero&) const = default;
};

Hero hero(const Inputs& in, const Locale& locale);

struct KindRow {
    StorageKind kind = StorageKind::other;
    std::string name;
    uint64_t bytes = 0;
    std::string size;
    bool operator==(const KindRow&) const = default;
};

struct KindsCard {
    std::string files; // "12,345 files"
    std::vector<KindRow> rows;
    double domain = 1.28; // the x axis runs 0…domain
    int height = 6;
    bool operator==(const KindsCard&) const = default;
};

// Every kind with bytes, largest first; equal sizes keep the kinds' declared order.
KindsCard kinds(const ScanResult& scan, std::optional<uint64_t> applicationsBytes, const Locale& locale);

struct Slice {
    std::string id;
    std::string name;
    uint64_t bytes = 0;
    std::string size;
    Hue hue = Hue::gray;
    std::optional<std::string> path; // absent: "Everything else", not clickable
    bool operator==(const Slice&) const = default;
};

struct FoldersCard {
    std::vector<Slice> slices;
    std::string total; // the slices' sum, for the donut's centre
    bool operator==(const FoldersCard&) const = default;
};

// The seven largest entries of home's listing, then the rest as one slice; remainder rows never count.
FoldersCard folders(const ScanResult& scan, const std::string& home);

struct Bar {
    std::string label;
    uint64_t bytes = 0;
    std::string annotation; // empty for 0 bytes
    bool operator==(const Bar&) const = default;
};

struct BucketCard {
    std::string title;
    std::string symbol;
    std::vector<Bar> bars;
    std::vector<std::string> labels; // the axis keeps every label, bar or not
    double domain = 2.25;
    std::string note;
    Hue hue = Hue::orange;
    bool operator==(const BucketCard&) const = default;
};

BucketCard sizeBuckets(const ScanResult& scan);
BucketCard ageBuckets(const ScanResult& scan);

struct Trend {
    std::optional<std::string> unavailable; // fewer than two points
    std::vector<std::pair<double, double>> points; // date, used bytes
    std::optional<double> yMax;                    // the disk's total when known
    std::string sentence;                          // "Grew by 2 GB since 3 Dec 2026."
    bool wide = true;                              // a full row without an analysis
    bool operator==(const Trend&) const = default;
};

Trend trend(const Inputs& in, const Locale& locale);
// The value axis's label: NaN and negative values read as 0, values beyond what a byte count
// holds (+infinity too) as the largest one.
std::string axisLabel(double value);

struct Action {
    StorageTab tab = StorageTab::cleanup;
    std::optional<FilesMode> mode;
    bool operator==(const Action&) const = default;
};

struct Suggestion {
    std::string id;
    std::string symbol;
    Hue hue = Hue::gray;
    std::string title;
    std::string detail;
    uint64_t bytes = 0;
    std::string size;
    bool reclaimable = false;
    Action action;
    bool operator==(const Suggestion&) const = default;
};

enum class Placeholder { none, looking, tidy };

struct Suggestions {
    std::vector<Suggestion> rows;           // largest first, equal sizes in rule order
    std::optional<std::string> headerTotal; // "Up to 2 GB safely"
    Placeholder placeholder = Placeholder::none;
    std::string placeholderText;
    bool operator==(const Suggestions&) const = default;
};

Suggestions suggestions(const Inputs& in);

struct View {
    Hero hero;
    Suggestions suggestions;
    std::optional<KindsCard> kinds; // the four analysis cards: only with an analysis
    std::optional<FoldersCard> folders;
    std::optional<BucketCard> sizes;
    std::optional<BucketCard> ages;
    Trend trend;
    bool operator==(const View&) const = default;
};

View present(const Inputs& in, const Locale& locale);

} // namespace quillmere::StorageOverviewPresenter
