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
// are read. Files matched only by samples are confirmed by their whole contents, and paths of
// one inode are one file. Holes of sparse files are never read: they count as the zeros they
// read as. Cancellation is asked before every chunk read, so it ends the call mid-file too.
std::vector<DuplicateGroup> duplicates(const SizeGroups& sizeGroups, const IsCancelled& isCancelled = {});

// SHA-256 in lower-case hex: of the whole file when `size` (its length) is up to 32,000,000
// bytes, else of three 262,144-byte samples (start, middle, end); a hole hashes as its zeros.
// Absent when it cannot be read or changed while it was read.
std::optional<std::string> fingerprint(const std::string& path, uint64_t size);
// A fingerprint of the whole file's bytes, whatever its size, in which runs of zeros cost
// nothing: files with equal bytes have equal fingerprints however they store their zeros.
// Absent when it cannot be read or changed while it was read.
std::optional<std::string> contentFingerprint(const std::string& path);

} // namespace quillmere::StorageScanner
