#include "Storage/FolderAccess.h"

#include <cerrno>
#include <limits>

#include <dirent.h>
#include <sys/stat.h>

#include "Platform/Linux/PathWalk.h"
#include "Platform/Linux/UniqueFd.h"

namespace quillmere::StorageScanner {

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// Settings that gather nothing but totals (measure) or one folder's rows (listing).
Options quietOptions(const std::string& home, int64_t listingDepth, int64_t maxListingChildren) {
    Options options;
    options.largeThreshold = kNever;
    options.staleThreshold = kNever;
    options.listingDepth = listingDepth;
    options.maxListingChildren = maxListingChildren;
    options.findDuplicates = false;
    options.home = home;
    return options;
}

// The form a walk keys its listings by: absolute, no empty, "." or ".." components, no
// trailing slash.
bool isStandard(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    if (path == "/") return true;
    if (path.back() == '/') return false;
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view component(path.data() + start, end - start);
        if (component.empty() || component == "." || component == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string_view toString(Access access) {
    switch (access) {
    case Access::ok: return "ok";
    case Access::missing: return "missing";
    case Access::denied: return "denied";
    }
    return "ok";
}

WalkTotals measure(const std::string& path, const IsCancelled& isCancelled, const std::string& home) {
    struct stat st {};
    // A link is measured as itself: removing it frees its own blocks, not its target's.
    if (path.empty() || PathWalk::lstat(path, st) != 0) return {};
    if (!S_ISDIR(st.st_mode)) return {.bytes = static_cast<uint64_t>(st.st_blocks) * 512, .files = 1};
    Context ctx(quietOptions(home, -1, 70), isCancelled, {});
    Accumulator acc;
    // As if inside a package and a build folder: no candidates, histograms or marker tests.
    return walk(path, 0, std::nullopt, true, true, ctx, acc);
}

std::vector<FolderEntry> listing(const std::string& folder, const IsCancelled& isCancelled, const std::string& home,
                                 int64_t maxRows) {
    if (!isStandard(folder)) return {};
    Context ctx(quietOptions(home, 0, maxRows < 0 ? std::numeric_limits<int64_t>::max() : maxRows), isCancelled, {});
    Accumulator acc;
    walk(folder, 0, StorageKinds::directoryKind(folder, ctx.home), false, false, ctx, acc);
    auto found = acc.listings.find(folder);
    return found == acc.listings.end() ? std::vector<FolderEntry>{} : std::move(found->second);
}

Access access(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR || errno == ELOOP))
        return Access::missing;
    if (UniqueDir(::opendir(path.c_str()))) return Access::ok;
    return errno == EACCES || errno == EPERM ? Access::denied : Access::ok;
}

} // namespace quillmere::StorageScanner
