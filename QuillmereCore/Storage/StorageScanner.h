#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Storage/StorageModels.h"
#include "Storage/StorageWalk.h"

namespace quillmere::StorageScanner {

// Walks the tree below `root` once: totals per kind, largest and stale files, duplicates,
// project build folders, listings, histograms. Blocks; returns what it gathered when cancelled.
ScanResult scan(const std::string& root, const Options& options = {}, const IsCancelled& isCancelled = {},
                const Progress& progress = {});
ScanResult scan(const std::string& root, const Options& options, std::stop_token stop,
                const Progress& progress = {});

// Groups of identical files among the size groups: at most 500 groups and 12 files per group
// are read. Files matched only by samples are confirmed by hashing their whole contents, and
// paths of one inode are one file.
std::vector<DuplicateGroup> duplicates(const SizeGroups& sizeGroups, const IsCancelled& isCancelled = {});

// SHA-256 in lower-case hex: of the whole file when `size` (its length) is up to 32,000,000
// bytes, else of three 262,144-byte samples (start, middle, end). Absent when it cannot be read.
std::optional<std::string> fingerprint(const std::string& path, uint64_t size);
// SHA-256 of the whole file, whatever its size.
std::optional<std::string> contentFingerprint(const std::string& path);

} // namespace quillmere::StorageScanner
