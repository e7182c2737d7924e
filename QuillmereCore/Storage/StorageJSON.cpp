/*
 * Turns the storage records into nlohmann::json values. The library finds these to_json overloads
 * by argument-dependent lookup, which needs them in the namespace of the types, so nested records
 * and vectors of them convert without further calls: a ScanResult reaches its FileEntry rows, and
 * those reach StorageKind and the date helper. Computed figures such as reclaimable() are written
 * beside the stored ones.
 */
#include "Storage/StorageJSON.h"

namespace quillmere {

using nlohmann::json;

namespace {
// Both branches must be json for the conditional to compile. An empty date becomes null, so the
// member is still present.
json date(const std::optional<Date>& v) { return v ? json(ISO8601::format(*v)) : json(nullptr); }
} // namespace

// Without this overload the library would write the enum as its integer.
void to_json(json& j, StorageKind v) { j = std::string(toString(v)); }

void to_json(json& j, const KindTotal& v) { j = json{{"bytes", v.bytes}, {"count", v.count}}; }

void to_json(json& j, const FileEntry& v) {
    j = json{{"path", v.path},
             {"name", v.name},
             {"bytes", v.bytes},
             {"modified", date(v.modified)},
             {"accessed", date(v.accessed)},
             {"kind", v.kind},
             {"isDirectory", v.isDirectory},
             {"note", v.note ? json(*v.note) : json(nullptr)}};
}

void to_json(json& j, const FolderEntry& v) {
    j = json{{"path", v.path},           {"name", v.name},         {"bytes", v.bytes},
             {"fileCount", v.fileCount}, {"isDirectory", v.isDirectory}, {"isPackage", v.isPackage},
             {"modified", date(v.modified)}, {"kind", v.kind},     {"isRemainder", v.isRemainder}};
}

void to_json(json& j, const DuplicateGroup& v) {
    j = json{{"bytesEach", v.bytesEach}, {"reclaimable", v.reclaimable()}, {"files", v.files}};
}

void to_json(json& j, const ScanProgress& v) {
    j = json{{"files", v.files}, {"bytes", v.bytes}, {"current", v.current}};
}

void to_json(json& j, const DiskCapacity& v) {
    j = json{{"name", v.name},
             {"total", v.total},
             {"availableForImportantUse", v.availableForImportantUse},
             {"availableNow", v.availableNow},
             {"used", v.used()},
             {"purgeable", v.purgeable()},
             {"usedFraction", v.usedFraction()}};
}

void to_json(json& j, const ScanResult& v) {
    // A std::map with a non-string key would become an array of pairs, so the object is filled by
    // hand under names such as "images". Starting from json::object() makes an empty scan give {}
    // and not null.
    json kinds = json::object();
    for (const auto& [kind, total] : v.kinds) kinds[std::string(toString(kind))] = total;
    json listings = json::object();
    for (const auto& [folder, rows] : v.listings) listings[folder] = rows;
    j = json{{"root", v.root},
             {"totalBytes", v.totalBytes},
             {"fileCount", v.fileCount},
             {"kinds", kinds},
             {"largest", v.largest},
             {"stale", v.stale},
             {"duplicates", v.duplicates},
             {"duplicateReclaimable", v.duplicateReclaimable()},
             {"artifacts", v.artifacts},
             {"listings", listings},
             {"sizeBuckets", v.sizeBuckets},
             {"ageBuckets", v.ageBuckets},
             {"unreadable", v.unreadable},
             {"finished", date(v.finished)},
             {"duration", v.duration}};
}

} // namespace quillmere
