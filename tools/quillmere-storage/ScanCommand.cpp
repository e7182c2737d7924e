/*
 * Turns the arguments of one scan into options, checks the folder, runs StorageScanner::scan on it
 * and prints the result as JSON. Arguments are read left to right, and one that fits no branch
 * ends the command before the disk is touched. The result goes out either whole or as a summary
 * built here, where artifacts and stale items are only counted.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include <sys/stat.h>

#include "Platform/Linux/ErrorText.h"
#include "Platform/Linux/FileRead.h"
#include "Storage/StorageJSON.h"
#include "Storage/StorageScanner.h"

namespace quillmere::tool {

namespace {

// Accepts a number only in its plain decimal form: "20" passes, "-1" is refused, and so is "007",
// since to_string would give back "7".
std::optional<int64_t> count(std::string_view text) {
    auto value = Text::parseInt(text);
    if (!value || *value < 0 || std::to_string(*value) != text) return std::nullopt;
    return value;
}

} // namespace

// Totals, kinds, the largest files and the duplicate groups of one scan.
int scanCommand(std::span<const std::string_view> args) {
    StorageScanner::Options options;
    std::optional<std::string> root;
    int64_t largestShown = 20;
    bool full = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--no-duplicates") {
            options.findDuplicates = false;
        } else if (arg == "--full") {
            full = true;
        } else if (arg == "--largest" && hasValue && count(args[i + 1])) {
            // A missing or bad count fails the condition and falls to the last branch, so
            // "--largest x" is reported as an unexpected --largest. The ++i steps over the value,
            // which would otherwise be taken for the folder.
            largestShown = *count(args[++i]);
        } else if (arg == "--parallel-depth" && hasValue && count(args[i + 1])) {
            options.parallelDepth = *count(args[++i]);
        } else if (arg == "--home" && hasValue) {
            options.home = std::string(args[++i]);
        } else if (!arg.starts_with("--") && !root) {
            root = std::string(arg);
        } else {
            complain(std::string("scan: unexpected argument: ") + std::string(arg));
            return 2;
        }
    }
    if (!root) {
        complain("scan: a folder is required");
        return 2;
    }
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(*root, ec);
    const std::string folder = ec ? *root : absolute.lexically_normal().string();

    // A folder that is not there would scan as empty, which reads as "nothing stored here".
    struct stat st {};
    // The error is errno when stat fails, ENOTDIR for anything but a folder, and 0 for a folder,
    // which skips the block. stat follows links, so a link to a folder passes.
    if (const int error = ::stat(folder.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR) {
        complain("scan: " + folder + ": " + errorText(error));
        return 1;
    }

    const ScanResult result = StorageScanner::scan(folder, options);
    nlohmann::json out;
    if (full) {
        // The whole result, so --largest has no effect here.
        out = result;
    } else {
        nlohmann::json kinds = nlohmann::json::object();
        for (const auto& [kind, total] : result.kinds) kinds[std::string(toString(kind))] = total;
        // count() lets no negative through, so the cast can't wrap. With 5 entries and the default
        // 20, all 5 are copied; 0 gives an empty list.
        std::vector<FileEntry> largest(result.largest.begin(),
                                       result.largest.begin() +
                                           std::min<size_t>(result.largest.size(), static_cast<size_t>(largestShown)));
        out = {{"root", result.root},
               {"totalBytes", result.totalBytes},
               {"fileCount", result.fileCount},
               {"unreadable", result.unreadable},
               {"duration", result.duration},
               {"kinds", kinds},
               {"largest", largest},
               {"duplicates", result.duplicates},
               {"duplicateReclaimable", result.duplicateReclaimable()},
               {"artifacts", result.artifacts.size()},
               {"stale", result.stale.size()}};
    }
    print(out);
    return 0;
}

} // namespace quillmere::tool
