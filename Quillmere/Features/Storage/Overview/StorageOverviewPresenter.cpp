/*
 * Turns one Inputs value, holding disk capacity, scan results, cleanup sizes, installed apps and
 * size history, into the texts, byte counts, colours and chart ranges of the storage overview.
 * present combines the parts: the hero, suggestions and trend are built from whatever data has
 * arrived, while the kinds, folders, sizes and ages need a scan. The builders share small helpers
 * for summing bytes and keep no state between calls, so a result depends on the arguments alone.
 * Byte counts are unsigned, so each subtraction of them is preceded by a comparison that stops it
 * from wrapping to a huge number.
 */
#include "Features/Storage/Overview/StorageOverviewPresenter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Features/Storage/Components/Swatch.h"
#include "Utilities/Formatters.h"

namespace quillmere::StorageOverviewPresenter {

namespace {

constexpr std::string_view kSystemDetail =
    "Linux itself, system libraries, other users and anything outside your home folder.";
constexpr std::string_view kPurgeableDetail =
    "Space Linux reclaims automatically when it's needed, such as caches and local snapshots.";

// The bar's kinds, in this order; the system kind only shows through the used remainder.
constexpr StorageKind kBarKinds[] = {StorageKind::applications, StorageKind::developer, StorageKind::documents,
                                     StorageKind::images,       StorageKind::video,     StorageKind::audio,
                                     StorageKind::archives,     StorageKind::installers, StorageKind::other,
                                     StorageKind::appData,      StorageKind::caches,    StorageKind::trash};

// The number of hues is also the number of folders that get their own slice: folders() compares
// its index with the size of this array, so adding a hue adds a slice.
constexpr Hue kSliceHues[] = {Hue::blue, Hue::orange, Hue::teal, Hue::pink, Hue::purple, Hue::green, Hue::indigo};

// Applications have two sources, the files the scan put under that kind and the separately
// measured applicationsBytes, and the two are added. A kind missing from the map, or a size not
// measured yet, counts as zero.
uint64_t kindBytes(const ScanResult& scan, StorageKind kind, std::optional<uint64_t> applicationsBytes) {
    uint64_t bytes = 0;
    if (auto it = scan.kinds.find(kind); it != scan.kinds.end()) bytes = it->second.bytes;
    if (kind == StorageKind::applications) bytes += applicationsBytes.value_or(0);
    return bytes;
}

// An id without a cleanup result reads as zero, so callers can add up several categories before
// all of them have been measured.
uint64_t scanned(const Inputs& in, const std::string& id) {
    auto it = in.cleanup.find(id);
    return it == in.cleanup.end() ? 0 : it->second.bytes();
}

// Accepts a range of any element type with a bytes member, which lets artifacts and stale files
// share it; an empty range gives zero.
template <typename Entries>
uint64_t sizeOf(const Entries& entries) {
    uint64_t sum = 0;
    for (const auto& e : entries) sum += e.bytes;
    return sum;
}

// Labels and buckets are paired by index, and the shorter of the two sets the number of bars. An
// empty bucket keeps its bar but gets no annotation.
BucketCard bucketCard(std::string title, std::string symbol, const std::array<KindTotal, 5>& buckets,
                      std::vector<std::string> labels, std::string note, Hue hue) {
    BucketCard card{.title = std::move(title), .symbol = std::move(symbol), .note = std::move(note), .hue = hue};
    uint64_t largest = 0;
    for (size_t i = 0; i < std::min(labels.size(), buckets.size()); ++i) {
        const uint64_t bytes = buckets[i].bytes;
        card.bars.push_back({.label = labels[i], .bytes = bytes, .annotation = bytes == 0 ? "" : Formatters::storage(bytes)});
        largest = std::max(largest, bytes);
    }
    // The axis runs a quarter past the largest bar, and the added 1 keeps the range above zero
    // when all buckets are empty: a largest of 400 gives 501, a largest of 0 gives 1.
    card.domain = card.bars.empty() ? 2.25 : static_cast<double>(largest) * 1.25 + 1;
    // Labels may be moved only here, because the loop above still reads them for the bars.
    card.labels = std::move(labels);
    return card;
}

} // namespace

// The order of insertion is the order in the bar: the kinds or one used block, then purgeable,
// then free. Without a capacity there is nothing to divide, so the list is empty. Kinds of zero
// bytes are left out, but the later segments are added even at zero.
std::vector<CapacitySegment> segments(const Inputs& in) {
    if (!in.capacity) return {};
    const DiskCapacity& capacity = *in.capacity;
    const uint64_t used = capacity.used();
    const uint64_t purgeable = capacity.purgeable();
    std::vector<CapacitySegment> out;
    if (in.scan) {
        uint64_t analysed = 0;
        for (StorageKind kind : kBarKinds) {
            const uint64_t bytes = kindBytes(*in.scan, kind, in.applicationsBytes);
            if (bytes == 0) continue;
            analysed += bytes;
            out.push_back({.id = std::string(toString(kind)), .label = std::string(name(kind)), .bytes = bytes,
                           .color = swatch(kind)});
        }
        // Whatever part of the used space neither the kinds nor purgeable explain goes to the
        // system segment. With 500 used, 300 analysed and 50 purgeable it gets 150; with 480
        // analysed the sum of 530 exceeds 500, and it gets 0 instead of a wrapped value.
        const uint64_t system = used > analysed + purgeable ? used - analysed - purgeable : 0;
        out.push_back({.id = "system", .label = "System & Other Volumes", .bytes = system, .color = Swatch::grey(0.38),
                       .detail = std::string(kSystemDetail)});
    } else {
        // Purgeable has its own segment below, so it is taken out of used here: 100 used with 30
        // purgeable shows 70. If purgeable is not smaller than used, the full used count stays.
        out.push_back({.id = "used", .label = "Used", .bytes = purgeable < used ? used - purgeable : used,
                       .color = Swatch::of(Hues::disk)});
    }
    out.push_back({.id = "purgeable", .label = "Purgeable", .bytes = purgeable, .color = Swatch::of(Hue::gray),
                   .hatched = true, .detail = std::string(kPurgeableDetail)});
    // The id "free" is matched by hero() to keep this segment out of the legend, so both places
    // must change together.
    out.push_back({.id = "free", .label = "Available", .bytes = capacity.availableNow, .color = Swatch::primary(0.1)});
    return out;
}

// A missing capacity ends the work early with only the unavailable text set, even if a scan
// exists, since the other hero fields are measured against the volume.
Hero hero(const Inputs& in, const Locale& locale) {
    Hero h;
    if (!in.capacity) {
        h.unavailable = std::string(kCapacityUnavailable);
        return h;
    }
    const DiskCapacity& capacity = *in.capacity;
    h.available = Formatters::storage(capacity.availableForImportantUse);
    h.caption = "available of " + Formatters::storage(capacity.total) + " on " + capacity.name;
    // df's share: used ÷ (used + available), 0 for an empty volume.
    const double fraction = capacity.usedFraction();
    h.used = Formatters::percent(fraction, 0) + " used";
    // The comparison is strict, so a volume at exactly 0.9 is not yet marked high.
    h.usedHigh = fraction > 0.9;
    if (capacity.availableForImportantUse > capacity.availableNow)
        h.purgeable = Formatters::storage(capacity.availableForImportantUse - capacity.availableNow) + " purgeable";
    h.bar = segments(in);
    for (const auto& s : h.bar)
        if (s.id != "free") h.legend.push_back(s);
    // The total still includes the free space, although its segment is missing from the legend
    // rows.
    h.legendTotal = capacity.used() + capacity.availableNow;
    // A finished scan takes priority over the scanning flag: during a repeated scan the footer
    // keeps describing the existing result. The unreadable note appears only when the count is
    // above the tolerated number, not at it.
    if (!in.scan) {
        h.footer = in.scanning ? HeroFooter::analyzing : HeroFooter::analyze;
    } else if (in.scan->unreadable > kUnreadableTolerated) {
        h.footer = HeroFooter::unreadable;
        h.unreadable = locale.grouped(in.scan->unreadable) + " folders couldn't be read.";
    }
    return h;
}

KindsCard kinds(const ScanResult& scan, std::optional<uint64_t> applicationsBytes, const Locale& locale) {
    KindsCard card;
    card.files = locale.grouped(scan.fileCount) + " files";
    for (StorageKind kind : allStorageKinds) {
        const uint64_t bytes = kindBytes(scan, kind, applicationsBytes);
        if (bytes > 0)
            card.rows.push_back({.kind = kind, .name = std::string(name(kind)), .bytes = bytes,
                                 .size = Formatters::storage(bytes)});
    }
    // The sort is stable, so kinds of equal size keep their order from allStorageKinds and rows do
    // not swap places between refreshes.
    std::stable_sort(card.rows.begin(), card.rows.end(), [](const KindRow& a, const KindRow& b) { return a.bytes > b.bytes; });
    // Reading the front row as the largest relies on the sort above. The 1.28 factor leaves room
    // beyond the longest bar, and an empty card gets a fixed positive range.
    card.domain = card.rows.empty() ? 1.28 : static_cast<double>(card.rows.front().bytes) * 1.28;
    // The height grows by 26 for each row plus a fixed 6, so three rows give 84.
    card.height = static_cast<int>(card.rows.size()) * 26 + 6;
    return card;
}

// Slices follow the order of the home listing, which is not sorted here. The first seven entries
// get a slice each and later ones are summed: nine folders give seven slices and one "rest" slice
// holding the last two. A home without a listing gives no slices and a total of zero.
FoldersCard folders(const ScanResult& scan, const std::string& home) {
    FoldersCard card;
    uint64_t rest = 0;
    uint64_t total = 0;
    if (auto it = scan.listings.find(home); it != scan.listings.end()) {
        size_t index = 0;
        for (const FolderEntry& entry : it->second) {
            // Remainder entries are skipped before the index advances, so they use up no hue, and
            // their bytes enter neither the slices nor the total.
            if (entry.isRemainder) continue;
            if (index < std::size(kSliceHues)) {
                card.slices.push_back({.id = entry.path, .name = entry.name, .bytes = entry.bytes,
                                       .size = Formatters::storage(entry.bytes), .hue = kSliceHues[index],
                                       .path = entry.path});
                total += entry.bytes;
            } else {
                rest += entry.bytes;
            }
            ++index;
        }
    }
    if (rest > 0) {
        // This slice stands for several folders, so it is given no path, unlike the slices above.
        card.slices.push_back({.id = "rest", .name = "Everything else", .bytes = rest, .size = Formatters::storage(rest),
                               .hue = Hue::gray});
        total += rest;
    }
    card.total = Formatters::storage(total);
    return card;
}

BucketCard sizeBuckets(const ScanResult& scan) {
    return bucketCard("Files by size", "ruler", scan.sizeBuckets,
                      {"< 1 MB", "1\u201310 MB", "10\u2013100 MB", "100 MB\u20131 GB", "> 1 GB"},
                      "Where your bytes are: a few huge files or many small ones.", Hues::disk);
}

BucketCard ageBuckets(const ScanResult& scan) {
    return bucketCard("Your files by last use", "clock", scan.ageBuckets,
                      {"30 days", "6 months", "1 year", "2 years", "Older"},
                      "Documents, media and archives grouped by when you last opened them. Older groups are the best "
                      "candidates to archive.",
                      Hues::memory);
}

std::string axisLabel(double value) {
    // Converting a NaN, a negative or a too-large double to an unsigned integer is undefined.
    if (std::isnan(value) || value <= 0) return Formatters::storage(0);
    // As a double this literal rounds up to 2 to the power 63, so the test below must include
    // equality; any smaller double fits the signed range after the cast.
    constexpr double kLargest = 9'223'372'036'854'775'807.0; // Formatters::storage clamps here too
    if (value >= kLargest) return Formatters::storage(std::numeric_limits<int64_t>::max()); // also +infinity
    return Formatters::storage(static_cast<uint64_t>(value));
}

// The width is decided before the early return, so a trend without enough history still takes the
// wide layout when there is no scan. The sentence compares the first and last records and dates
// the change from the first, so the records must come oldest first.
Trend trend(const Inputs& in, const Locale& locale) {
    Trend t;
    t.wide = !in.scan.has_value();
    if (in.trend.size() < 2) {
        t.unavailable = std::string(kTrendUnavailable);
        return t;
    }
    for (const auto& record : in.trend) t.points.emplace_back(record.date, static_cast<double>(record.bytes));
    if (in.capacity) t.yMax = static_cast<double>(in.capacity->total);
    const uint64_t first = in.trend.front().bytes;
    const uint64_t last = in.trend.back().bytes;
    // The difference of the unsigned counts, never their signed wrap.
    const bool shrank = last < first;
    // Subtracts the smaller count from the larger: 400 followed by 350 gives "Shrank" with 50.
    // Equal counts take the "Grew" branch with zero.
    const uint64_t difference = shrank ? first - last : last - first;
    t.sentence = std::string(shrank ? "Shrank" : "Grew") + " by " + Formatters::storage(difference) + " since " +
                 locale.shortDate(in.trend.front().date) + ".";
    return t;
}

// Each candidate passes through add, which drops small ones, and the survivors are sorted by size.
// Sources are independent of each other, so rows can appear from cleanup results, the Downloads
// scan or the app list before the main scan is done.
Suggestions suggestions(const Inputs& in) {
    std::vector<Suggestion> list;
    // The threshold applies to the summed bytes of a suggestion, not to its parts. The size text
    // is set here so that it cannot differ from bytes.
    auto add = [&](Suggestion s) {
        if (s.bytes < kSuggestionThreshold) return;
        s.size = Formatters::storage(s.bytes);
        list.push_back(std::move(s));
    };
    const Action cleanupTab{.tab = StorageTab::cleanup};

    add({.id = "trash", .symbol = "trash", .hue = Hue::gray, .title = "Empty the Trash",
         .detail = "Items you already deleted are still using space.", .bytes = scanned(in, "trash"),
         .reclaimable = true, .action = cleanupTab});
    add({.id = "junk", .symbol = "clock.arrow.circlepath", .hue = Hue::yellow, .title = "Clear caches and logs",
         .detail = "Apps rebuild these automatically.",
         .bytes = scanned(in, "caches") + scanned(in, "logs") + scanned(in, "mailcache"), .reclaimable = true,
         .action = cleanupTab});
    // Build artifacts come from the main scan and the other parts from cleanup results, so this
    // sum can grow once the scan arrives.
    add({.id = "dev", .symbol = "hammer", .hue = Hue::orange, .title = "Clean developer leftovers",
         .detail = "Build output, device support files and package caches your tools restore on demand.",
         .bytes = (in.scan ? sizeOf(in.scan->artifacts) : 0) + scanned(in, "derived") + scanned(in, "devicesupport") +
                  scanned(in, "simcaches") + scanned(in, "pkgcaches"),
         .reclaimable = true, .action = cleanupTab});
    if (in.scan) {
        add({.id = "dupes", .symbol = "doc.on.doc", .hue = Hue::blue, .title = "Remove duplicate files",
             .detail = std::to_string(in.scan->duplicates.size()) + " sets of identical files. Keep one copy of each.",
             .bytes = in.scan->duplicateReclaimable(),
             .action = {.tab = StorageTab::files, .mode = FilesMode::duplicates}});
        add({.id = "stale", .symbol = "clock.badge.exclamationmark", .hue = Hue::purple,
             .title = "Review files you haven't opened in a year",
             .detail = "Large documents, media and archives that look forgotten.", .bytes = sizeOf(in.scan->stale),
             .action = {.tab = StorageTab::files, .mode = FilesMode::old}});
    }
    // Only files in the largest list of the Downloads scan are looked at, so installers outside
    // that list are not counted.
    if (auto it = in.folderScans.find(in.downloads); it != in.folderScans.end()) {
        uint64_t installers = 0;
        for (const auto& file : it->second.largest)
            if (file.kind == StorageKind::installers) installers += file.bytes;
        add({.id = "installers", .symbol = "opticaldiscdrive", .hue = Hue::indigo,
             .title = "Delete finished installers in Downloads",
             .detail = "Installers and disk images you've already used.", .bytes = installers,
             .action = {.tab = StorageTab::downloads}});
    }
    if (in.apps) {
        // Without a last-use date an application counts as in use.
        const Date cutoff = in.now - kOldAppAge;
        uint64_t bytes = 0;
        size_t count = 0;
        for (const auto& app : *in.apps)
            if (auto used = app.lastUsed(); used && *used < cutoff) {
                bytes += app.bytes;
                ++count;
            }
        add({.id = "apps", .symbol = "app.dashed", .hue = Hue::blue,
             .title = "Uninstall " + std::to_string(count) + " apps you haven't opened in 6 months",
             .detail = "Moves the app to the Trash; its settings stay.", .bytes = bytes,
             .action = {.tab = StorageTab::files, .mode = FilesMode::apps}});
    }
    add({.id = "backups", .symbol = "iphone.and.arrow.forward", .hue = Hue::teal, .title = "Review old device backups",
         .detail = "Local iPhone and iPad backups can be several GB each.",
         .bytes = scanned(in, "iosbackups") + scanned(in, "iosupdates"), .action = cleanupTab});
    add({.id = "models", .symbol = "brain", .hue = Hue::pink, .title = "Review local AI models",
         .detail = "Downloaded model weights you may not use anymore.", .bytes = scanned(in, "models"),
         .action = cleanupTab});

    std::stable_sort(list.begin(), list.end(), [](const Suggestion& a, const Suggestion& b) { return a.bytes > b.bytes; });

    Suggestions out;
    // Adds up only rows that are flagged reclaimable and passed the threshold, so the header never
    // promises space that no row shows. Rows that need the user's judgement do not raise it.
    uint64_t reclaimable = 0;
    for (const auto& s : list)
        if (s.reclaimable) reclaimable += s.bytes;
    if (reclaimable > 0) out.headerTotal = "Up to " + Formatters::storage(reclaimable) + " safely";
    if (list.empty()) {
        // An empty list means "still looking" only while neither a scan nor any cleanup result
        // exists. As soon as one of them is there, the tidy text is used, with wording that
        // depends on whether the full scan has finished.
        if (!in.scan && in.cleanup.empty()) {
            out.placeholder = Placeholder::looking;
            out.placeholderText = std::string(kLooking);
        } else {
            out.placeholder = Placeholder::tidy;
            out.placeholderText = std::string(in.scan ? kNothingStandsOut : kNothingObvious);
        }
    }
    // The list is moved out last, because the total and the placeholder above still read it.
    out.rows = std::move(list);
    return out;
}

// Without a scan the four analysis members keep their defaults, which tells the view that there is
// nothing to show for them yet.
View present(const Inputs& in, const Locale& locale) {
    View v{.hero = hero(in, locale), .suggestions = suggestions(in), .trend = trend(in, locale)};
    if (in.scan) {
        v.kinds = kinds(*in.scan, in.applicationsBytes, locale);
        v.folders = folders(*in.scan, in.home);
        v.sizes = sizeBuckets(*in.scan);
        v.ages = ageBuckets(*in.scan);
    }
    return v;
}

} // namespace quillmere::StorageOverviewPresenter
