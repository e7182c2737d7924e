/*
 * Turns the storage records into JSON values and back, and those values into CBOR bytes and back.
 * Small fixed records travel as arrays read by position, larger ones as objects read by key, so a
 * change to a writer must be matched in its reader. Nested records pass through `list` and
 * `listFrom`, and a scan result is assembled from the smaller converters. The readers fetch
 * members with `at` and convert them with `get`, so a missing member throws instead of taking a
 * default.
 */
#include "Storage/StorageWire.h"

#include "Platform/Linux/ApartRecords.h"

namespace quillmere::StorageWire {

using nlohmann::json;

// Beside the public ones, so that each is found wherever a list of records is written.
static json toJson(const UnreachedVolume& volume);
static json toJson(const DuplicateGroup& group);

namespace {

// Ordinary lookup of `toJson` sees just the overloads declared above this template, so a new
// record type needs its declaration up there. The order of the items is kept.
template <typename T> json list(const std::vector<T>& items) {
    // A default json is null; starting from an array makes an empty list travel as [].
    json out = json::array();
    for (const auto& item : items) out.push_back(toJson(item));
    return out;
}

// T can't be deduced from the arguments, so callers name it and pass the matching reader.
template <typename T, typename From> std::vector<T> listFrom(const json& j, From from) {
    std::vector<T> out;
    for (const auto& item : j) out.push_back(from(item));
    return out;
}

// Position carries the meaning: 4096 bytes with a count of 2 is written [4096, 2], and `totalFrom`
// reads index 0 as the bytes.
json total(const KindTotal& t) { return json::array({t.bytes, t.count}); }
KindTotal totalFrom(const json& j) { return {.bytes = j.at(0).get<uint64_t>(), .count = j.at(1).get<int64_t>()}; }

// An absent identity is written as null and not left out, because `identityFrom` is handed the
// result of `at`, which throws on a missing key.
json identity(const std::optional<ItemIdentity>& identity) {
    return identity ? ApartRecords::toJson(*identity) : json(nullptr);
}
std::optional<ItemIdentity> identityFrom(const json& j) {
    return j.is_null() ? std::nullopt : std::optional(ApartRecords::identityFrom(j));
}

// The same rule for plain values: null stands for absent, and the key stays in the object.
template <typename T> json optional(const std::optional<T>& value) { return value ? json(*value) : json(nullptr); }
template <typename T> std::optional<T> optionalFrom(const json& j) {
    return j.is_null() ? std::nullopt : std::optional(j.get<T>());
}

UnreachedVolume unreachedFrom(const json& j) { return {.volume = j.at(0).get<std::string>(), .error = j.at(1).get<std::string>()}; }

// `linked` is a set written as an array, so strings repeated in the input collapse into one here.
DuplicateGroup duplicateGroupFrom(const json& j) {
    return {.bytesEach = j.at("bytesEach").get<uint64_t>(),
            .files = listFrom<FileEntry>(j.at("files"), fileEntryFrom),
            .linked = j.at("linked").get<std::set<std::string>>()};
}

template <size_t N> json buckets(const std::array<KindTotal, N>& all) {
    json out = json::array();
    for (const auto& t : all) out.push_back(total(t));
    return out;
}
// N can't be deduced from the JSON and is given by the caller. Fewer than N elements throw at the
// first missing index; elements past N are not looked at.
template <size_t N> std::array<KindTotal, N> bucketsFrom(const json& j) {
    std::array<KindTotal, N> out{};
    for (size_t i = 0; i < N; ++i) out[i] = totalFrom(j.at(i));
    return out;
}

} // namespace

// Volume first, then error: `unreachedFrom` relies on this order.
static json toJson(const UnreachedVolume& volume) { return json::array({volume.volume, volume.error}); }

static json toJson(const DuplicateGroup& group) {
    return {{"bytesEach", group.bytesEach}, {"files", list(group.files)}, {"linked", group.linked}};
}

// Some keys differ from the member names: "files" is the count `fileCount` and "folder" is
// `isDirectory`. The kind travels as its enumerator's number, so both sides must agree on the
// numbering.
json toJson(const FolderEntry& e) {
    return {{"path", e.path},          {"name", e.name},           {"bytes", e.bytes},
            {"files", e.fileCount},    {"folder", e.isDirectory},  {"package", e.isPackage},
            {"modified", optional(e.modified)}, {"kind", static_cast<int>(e.kind)}, {"remainder", e.isRemainder},
            {"identity", identity(e.identity)}};
}

// Reads each key that the writer above sets; a key added to one of the two has to be added to the
// other.
FolderEntry folderEntryFrom(const json& j) {
    return {.path = j.at("path").get<std::string>(),
            .name = j.at("name").get<std::string>(),
            .bytes = j.at("bytes").get<uint64_t>(),
            .fileCount = j.at("files").get<int64_t>(),
            .isDirectory = j.at("folder").get<bool>(),
            .isPackage = j.at("package").get<bool>(),
            .modified = optionalFrom<Date>(j.at("modified")),
            .kind = static_cast<StorageKind>(j.at("kind").get<int>()),
            .isRemainder = j.at("remainder").get<bool>(),
            .identity = identityFrom(j.at("identity"))};
}

// Unlike a folder entry this carries the access date and a note, and has no file count, package or
// remainder flag. Both dates and the note may be null.
json toJson(const FileEntry& e) {
    return {{"path", e.path},
            {"name", e.name},
            {"bytes", e.bytes},
            {"modified", optional(e.modified)},
            {"accessed", optional(e.accessed)},
            {"kind", static_cast<int>(e.kind)},
            {"folder", e.isDirectory},
            {"note", optional(e.note)},
            {"identity", identity(e.identity)}};
}

FileEntry fileEntryFrom(const json& j) {
    return {.path = j.at("path").get<std::string>(),
            .name = j.at("name").get<std::string>(),
            .bytes = j.at("bytes").get<uint64_t>(),
            .modified = optionalFrom<Date>(j.at("modified")),
            .accessed = optionalFrom<Date>(j.at("accessed")),
            .kind = static_cast<StorageKind>(j.at("kind").get<int>()),
            .isDirectory = j.at("folder").get<bool>(),
            .note = optionalFrom<std::string>(j.at("note")),
            .identity = identityFrom(j.at("identity"))};
}

// `kinds` and `listings` become arrays of pairs instead of objects, since a JSON object takes only
// strings as keys and a kind is a number here. One kind reads [kind, [bytes, count]], one listing
// [folder, [entries]].
json toJson(const ScanResult& r) {
    json kinds = json::array();
    for (const auto& [kind, t] : r.kinds) kinds.push_back({static_cast<int>(kind), total(t)});
    json listings = json::array();
    for (const auto& [folder, rows] : r.listings) listings.push_back({folder, list(rows)});
    return {{"root", r.root},
            {"totalBytes", r.totalBytes},
            {"fileCount", r.fileCount},
            {"kinds", kinds},
            {"largest", list(r.largest)},
            {"stale", list(r.stale)},
            {"duplicates", list(r.duplicates)},
            {"artifacts", list(r.artifacts)},
            {"listings", listings},
            {"sizeBuckets", buckets(r.sizeBuckets)},
            {"ageBuckets", buckets(r.ageBuckets)},
            {"unreadable", r.unreadable},
            {"finished", r.finished},
            {"duration", r.duration},
            {"unreached", list(r.unreached)}};
}

// The plain members are set in the initializer; the two keyed collections start empty and are
// filled from their pairs afterwards. The bucket count of 5 has to equal the size of the arrays in
// `ScanResult`, or this does not compile.
ScanResult scanResultFrom(const json& j) {
    ScanResult r{.root = j.at("root").get<std::string>(),
                 .totalBytes = j.at("totalBytes").get<uint64_t>(),
                 .fileCount = j.at("fileCount").get<int64_t>(),
                 .largest = listFrom<FileEntry>(j.at("largest"), fileEntryFrom),
                 .stale = listFrom<FileEntry>(j.at("stale"), fileEntryFrom),
                 .duplicates = listFrom<DuplicateGroup>(j.at("duplicates"), duplicateGroupFrom),
                 .artifacts = listFrom<FileEntry>(j.at("artifacts"), fileEntryFrom),
                 .sizeBuckets = bucketsFrom<5>(j.at("sizeBuckets")),
                 .ageBuckets = bucketsFrom<5>(j.at("ageBuckets")),
                 .unreadable = j.at("unreadable").get<int64_t>(),
                 .finished = j.at("finished").get<Date>(),
                 .duration = j.at("duration").get<double>(),
                 .unreached = listFrom<UnreachedVolume>(j.at("unreached"), unreachedFrom)};
    // Assigning through the key means that a kind given twice keeps the later total; listings
    // below follow the same rule.
    for (const auto& kind : j.at("kinds")) r.kinds[static_cast<StorageKind>(kind.at(0).get<int>())] = totalFrom(kind.at(1));
    for (const auto& listing : j.at("listings"))
        r.listings[listing.at(0).get<std::string>()] = listFrom<FolderEntry>(listing.at(1), folderEntryFrom);
    return r;
}

// The access state is written as its number, as the kinds are, and read back by the cast in
// `cleanupScanFrom`.
json toJson(const CleanupScan& scan) {
    return {{"entries", list(scan.entries)}, {"access", static_cast<int>(scan.access)}, {"unreached", list(scan.unreached)}};
}

CleanupScan cleanupScanFrom(const json& j) {
    return {.entries = listFrom<FolderEntry>(j.at("entries"), folderEntryFrom),
            .access = static_cast<StorageScanner::Access>(j.at("access").get<int>()),
            .unreached = listFrom<UnreachedVolume>(j.at("unreached"), unreachedFrom)};
}

// The string is only a container for bytes and may hold zeros, so its size must travel with it.
// CBOR stores text with its length and the library writes it unchecked, whereas dumping JSON text
// throws on names that are not valid UTF-8.
std::string cbor(const json& j) {
    const auto bytes = json::to_cbor(j);
    return std::string(bytes.begin(), bytes.end());
}

// With the library's defaults, input that is cut short or has bytes left over after the value
// throws.
json fromCbor(const std::string& bytes) { return json::from_cbor(bytes); }

} // namespace quillmere::StorageWire
