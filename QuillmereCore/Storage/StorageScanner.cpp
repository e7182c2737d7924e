/*
 * Runs one storage scan from start to end: walk fills an Accumulator as it goes through the tree,
 * and scan then sorts, cuts and moves what was gathered into a ScanResult. The Context carries the
 * options, cancellation and progress for the walk.
 */
#include "Storage/StorageScanner.h"

#include <algorithm>

#include "Utilities/Time.h"

namespace quillmere::StorageScanner {

ScanResult scan(const std::string& root, const Options& options, const IsCancelled& isCancelled,
                const Progress& progress) {
    const double started = Monotonic::now();
    Context ctx(options, isCancelled, progress);
    Accumulator acc;
    const std::string folder = withoutTrailingSlash(root);
    // directoryKind compares whole strings, so it needs the path without its trailing slash.
    const auto kind = StorageKinds::directoryKind(folder, ctx.home);
    const WalkTotals totals = walk(folder, 0, kind, false, false, ctx, acc);

    auto sortedCut = [](std::vector<FileEntry> list, int64_t keep) {
        std::stable_sort(list.begin(), list.end(), byBytesDescending);
        // A negative keep counts as 0 and empties the list.
        if (list.size() > static_cast<size_t>(std::max<int64_t>(keep, 0))) list.resize(std::max<int64_t>(keep, 0));
        return list;
    };
    ScanResult result;
    result.root = root;
    result.totalBytes = totals.bytes;
    result.fileCount = totals.files;
    result.kinds = acc.kindTotals();
    result.largest = sortedCut(std::move(acc.largest), options.keepLargest);
    result.stale = sortedCut(std::move(acc.stale), options.keepStale);
    // Reads file contents, so it is skipped once the scan is cancelled; what the walk gathered is
    // still returned.
    if (options.findDuplicates && !ctx.cancelled()) result.duplicates = duplicates(acc.sizeGroups, isCancelled);
    result.artifacts = std::move(acc.artifacts);
    std::stable_sort(result.artifacts.begin(), result.artifacts.end(), byBytesDescending);
    result.listings = std::move(acc.listings);
    result.sizeBuckets = acc.sizeBuckets;
    result.ageBuckets = acc.ageBuckets;
    result.unreadable = acc.unreadable;
    result.finished = Clock::now();
    // Taken from the monotonic clock, so setting the wall clock mid-scan can't distort it.
    result.duration = Monotonic::now() - started;
    return result;
}

ScanResult scan(const std::string& root, const Options& options, std::stop_token stop, const Progress& progress) {
    // The lambda isn't a stop_token, so this reaches the overload above; its copy of the token
    // shares the stop state.
    return scan(root, options, [stop] { return stop.stop_requested(); }, progress);
}

} // namespace quillmere::StorageScanner
