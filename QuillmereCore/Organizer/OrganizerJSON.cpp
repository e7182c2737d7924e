/*
 * Turns organizer records into JSON and reads journals, move records and claims back. The to_json
 * functions nest by type: a journal writes its moves and claims through their own to_json, and an
 * outcome writes its journal the same way. On the way back, OrganizerJSON::journal checks the
 * required keys, then the folder's identity, and hands that identity's device to moveRecord, so
 * the identity has to be read before the moves. One malformed move, claim or folder makes the
 * whole journal absent.
 */
#include "Organizer/OrganizerJSON.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Platform/Linux/ErrorText.h"
#include "Utilities/JSONMember.h"
#include "Utilities/PercentEncoding.h"
#include "Utilities/UTF8.h"

namespace quillmere {

namespace {

// Beside a text that is not UTF-8 (a file name from an old archive or another system), its
// exact bytes under this key suffix; the text itself is written readable, so readers that know
// nothing of the suffix still read the file.
constexpr std::string_view kExactSuffix = "PercentEncoded";

// For `source` this gives `sourcePercentEncoded`; writers and readers both build the key here, so
// they can't drift apart.
std::string exactKey(std::string_view key) { return std::string(key) + std::string(kExactSuffix); }

// Writes one key for a UTF-8 text and two for any other, so the presence of the second key tells
// textMember which form to use.
void putText(nlohmann::json& object, std::string_view key, const std::string& text) {
    if (UTF8::isValid(text)) {
        object[std::string(key)] = text;
        return;
    }
    // Repairing loses bytes, so two different names can come out alike here; the encoded twin is
    // what still names the file on disk.
    object[std::string(key)] = UTF8::repaired(text);
    object[exactKey(key)] = PercentEncoding::encode(text);
}

// Adds a second array only when at least one entry is not UTF-8. That array then holds every
// entry, valid ones included, so that entry i of one is entry i of the other: of three folders
// with only the second not UTF-8, three encoded texts are written.
void putTexts(nlohmann::json& object, std::string_view key, const std::vector<std::string>& texts) {
    if (std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return UTF8::isValid(t); })) {
        object[std::string(key)] = texts;
        return;
    }
    nlohmann::json readable = nlohmann::json::array();
    nlohmann::json exact = nlohmann::json::array();
    for (const auto& text : texts) {
        readable.push_back(UTF8::repaired(text));
        exact.push_back(PercentEncoding::encode(text));
    }
    object[std::string(key)] = std::move(readable);
    object[exactKey(key)] = std::move(exact);
}

nlohmann::json optionalDate(const std::optional<Date>& date) {
    return date ? nlohmann::json(ISO8601::format(*date)) : nlohmann::json(nullptr);
}

// The text under `key`, exact when its bytes were kept beside it; absent when either is malformed.
std::optional<std::string> textMember(const nlohmann::json& object, std::string_view key) {
    const std::string* readable = JSONMember::string(object, key);
    if (!readable) return std::nullopt;
    auto exact = object.find(exactKey(key));
    if (exact == object.end()) return *readable;
    // A twin that is there but is no string, or does not decode, makes the text absent; falling
    // back to the readable form could name a different file.
    if (!exact->is_string()) return std::nullopt;
    return PercentEncoding::decode(exact->get_ref<const std::string&>());
}

// Two integers rather than one fraction, so no nanosecond is lost to rounding.
nlohmann::json timeJSON(const FileTime& time) { return nlohmann::json::array({time.seconds, time.nanoseconds}); }

// [seconds, nanoseconds]; absent when it is anything else.
std::optional<FileTime> fileTimeOf(const nlohmann::json& j) {
    // Parsed JSON keeps a number without a minus sign as unsigned, so asking that of the
    // nanoseconds refuses negative ones, while the seconds may be negative.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_unsigned()) return std::nullopt;
    // An unsigned value past the int64_t range would turn negative in get<int64_t>() below:
    // 9223372036854775808 is refused, 9223372036854775807 is kept.
    if (j[0].is_number_unsigned() && j[0].get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    const auto nanoseconds = j[1].get<uint64_t>();
    // 999999999 is the largest that passes, which also makes the cast to 32 bits below lossless.
    if (nanoseconds >= 1'000'000'000) return std::nullopt;
    return FileTime{.seconds = j[0].get<int64_t>(), .nanoseconds = static_cast<uint32_t>(nanoseconds)};
}

// A file's identity as a record keeps it: its inode number, times and size, each where known.
void putIdentity(nlohmann::json& j, const ItemIdentity& identity) {
    // Only the number is written, not the device: a move's device is the run folder's
    // `rootDevice`, and a claim writes its own `device`. That is why identityMember needs the
    // device from its caller.
    if (const auto inode = identity.inode()) j["inode"] = inode->number;
    if (const auto modified = identity.modified()) j["modified"] = timeJSON(*modified);
    if (const auto born = identity.born()) j["born"] = timeJSON(*born);
    if (const auto size = identity.size()) j["size"] = *size;
}

// The same read back, the inode on `device`; absent when a field is malformed. Times that can't be
// read would let the undo take a later file for the one it recorded.
std::optional<ItemIdentity> identityMember(const nlohmann::json& j, uint64_t device) {
    // A missing field just stays unset, so an object with none of them gives an empty identity,
    // not an absent one; the callers decide what that means.
    ItemIdentity out;
    if (const auto* inode = JSONMember::find(j, "inode")) {
        if (!inode->is_number_unsigned()) return std::nullopt;
        out.setInode(ItemIdentity::Inode{.device = device, .number = inode->get<uint64_t>()});
    }
    const auto* modified = JSONMember::find(j, "modified");
    const auto* born = JSONMember::find(j, "born");
    if (modified) {
        const auto time = fileTimeOf(*modified);
        if (!time) return std::nullopt;
        out.setModified(time);
    }
    if (born) {
        // A birth time counts only beside a modified time: `born` without `modified` is malformed,
        // like one that can't be read.
        const auto time = modified ? fileTimeOf(*born) : std::nullopt;
        if (!time) return std::nullopt;
        out.setBorn(time);
    }
    if (const auto* size = JSONMember::find(j, "size")) {
        if (!size->is_number_unsigned()) return std::nullopt;
        out.setSize(size->get<uint64_t>());
    }
    return out;
}

} // namespace

// `moved` has no key of its own: its fields lie flat beside the paths, and a record without it
// writes none of them. moveRecord tells the two apart by whether the identity it reads is empty.
void to_json(nlohmann::json& j, const MoveRecord& v) {
    j = nlohmann::json::object();
    putText(j, "source", v.source);
    putText(j, "destination", v.destination);
    if (v.unsure) j["unsure"] = true;
    if (v.moved) putIdentity(j, *v.moved);
}

// The device is written only along with an inode, and OrganizerJSON::claim needs both, so a claim
// whose identity has no inode does not read back.
void to_json(nlohmann::json& j, const Claim& v) {
    j = nlohmann::json::object();
    putText(j, "path", v.path);
    if (const auto inode = v.made.inode()) j["device"] = inode->device;
    putIdentity(j, v.made);
}

// Writes id, date, root, moves and createdDirectories in any case, as OrganizerJSON::journal
// refuses an object that lacks one of them. The other keys appear only when there is something to
// record.
void to_json(nlohmann::json& j, const OrganizeJournal& v) {
    j = nlohmann::json{{"id", v.id.string()}, {"date", ISO8601::format(v.date)}};
    putText(j, "root", v.root);
    if (const auto& root = v.rootIdentity) {
        // The reader takes rootDevice and rootInode only as a pair, so both are written even when
        // the folder's inode is not known, with the values of a default Inode.
        const auto inode = root->folder.inode().value_or(ItemIdentity::Inode{});
        j["rootDevice"] = inode.device;
        j["rootInode"] = inode.number;
        if (const auto born = root->folder.born()) j["rootBorn"] = timeJSON(*born);
        if (root->volume != 0) j["rootVolume"] = root->volume;
        if (root->serial) putText(j, "rootSerial", *root->serial);
        if (const auto& place = root->place) {
            putText(j, "rootPath", place->path);
            j["rootFileSystem"] = place->fileSystem;
        }
    }
    j["moves"] = v.moves;
    putTexts(j, "createdDirectories", v.createdDirectories);
    if (v.pending) j["pending"] = true;
    if (v.partlyUndone) j["partlyUndone"] = true;
    if (!v.claims.empty()) j["claims"] = v.claims;
}

// Name and path go in as they are here and in PlannedMove, with no percent-encoded twin.
// nlohmann's default dump() throws on text that is not UTF-8, so whoever prints these records has
// to choose an error handler that replaces or ignores such bytes.
void to_json(nlohmann::json& j, const SkippedItem& v) {
    j = nlohmann::json{{"name", v.name},
                       {"path", v.path},
                       {"reason", toString(v.reason)},
                       {"bytes", v.bytes ? nlohmann::json(*v.bytes) : nlohmann::json(nullptr)},
                       {"modified", optionalDate(v.modified)}};
}

// name() and isRenamed() are asked of the move as it is written; OrganizerJSON has no reader for
// plans, so nothing has to keep these keys in step with the paths.
void to_json(nlohmann::json& j, const PlannedMove& v) {
    j = nlohmann::json{{"source", v.source},
                       {"name", v.name()},
                       {"category", toString(v.category)},
                       {"relativeFolder", v.relativeFolder},
                       {"destination", v.destination},
                       {"isRenamed", v.isRenamed()},
                       {"bytes", v.bytes},
                       {"modified", optionalDate(v.modified)}};
}

void to_json(nlohmann::json& j, const OrganizePlan& v) {
    j = nlohmann::json{{"root", v.root},
                       {"unreadable", v.unreadable ? nlohmann::json(*v.unreadable) : nlohmann::json(nullptr)},
                       {"refused", v.refused ? nlohmann::json(*v.refused) : nlohmann::json(nullptr)},
                       {"grouping", toString(v.grouping)},
                       {"totalBytes", v.totalBytes()},
                       {"folderCount", v.folderCount()},
                       {"moves", v.moves},
                       {"skipped", v.skipped}};
}

void to_json(nlohmann::json& j, const OrganizerFailure& v) {
    j = nlohmann::json{{"name", v.name}, {"reason", v.reason}};
}

void to_json(nlohmann::json& j, const OrganizeOutcome& v) {
    j = nlohmann::json{{"journal", v.journal ? nlohmann::json(*v.journal) : nlohmann::json(nullptr)},
                       {"failures", v.failures}};
    // Unlike `journal`, which is null when absent, `unsure` is left out when empty, so a consumer
    // must take a missing key as an empty list.
    if (!v.unsure.empty()) j["unsure"] = v.unsure;
}

void to_json(nlohmann::json& j, const UndoOutcome& v) {
    j = nlohmann::json{{"restored", v.restored},
                       {"alreadyBack", v.alreadyBack},
                       {"failures", v.failures},
                       {"retry", v.retry},
                       {"folderAway", v.folderAway()}};
    // `folder` holds one value, so at most one of these two keys appears, and a missing key means
    // false. The sync error goes out as text, and is left out when it is 0.
    if (v.folder == RunFolder::another) j["folderIsAnother"] = true;
    if (v.folder == RunFolder::lookAlike) j["folderLooksAlike"] = true;
    if (v.syncError != 0) j["syncError"] = errorText(v.syncError);
}

// Required keys are checked for presence and type before anything is built; the optional ones are
// then added to `out`. When the result is absent, OrganizerJournalStore::read loses that run,
// marks the file as damaged and keeps its bytes.
std::optional<OrganizeJournal> OrganizerJSON::journal(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    const std::string* id = JSONMember::string(j, "id");
    const std::string* date = JSONMember::string(j, "date");
    const auto root = textMember(j, "root");
    auto moves = j.find("moves");
    auto created = j.find("createdDirectories");
    if (!id || !date || !root || moves == j.end() || !moves->is_array() || created == j.end() ||
        !created->is_array())
        return std::nullopt;
    auto uuid = UUID::parse(*id);
    auto instant = ISO8601::parse(*date);
    if (!uuid || !instant) return std::nullopt;

    OrganizeJournal out{.id = *uuid, .date = *instant, .root = *root};
    // A flag of the wrong type is passed over and the default stays, unlike the identity keys and
    // `claims`, where a wrong type refuses the journal.
    if (const auto* pending = JSONMember::find(j, "pending"); pending && pending->is_boolean())
        out.pending = pending->get<bool>();
    if (const auto* partly = JSONMember::find(j, "partlyUndone"); partly && partly->is_boolean())
        out.partlyUndone = partly->get<bool>();
    const auto* device = JSONMember::find(j, "rootDevice");
    const auto* inode = JSONMember::find(j, "rootInode");
    // With neither key the journal has no folder identity and can still be read; rootBorn and
    // rootVolume are then not looked at, while a rootSerial on its own refuses it.
    if (device || inode) {
        // Half an identity, or not one at all, would let the undo act on a folder it can't tell.
        if (!device || !inode || !device->is_number_unsigned() || !inode->is_number_unsigned()) return std::nullopt;
        FolderIdentity root;
        root.folder.setInode(ItemIdentity::Inode{.device = device->get<uint64_t>(), .number = inode->get<uint64_t>()});
        if (const auto* born = JSONMember::find(j, "rootBorn"))
        {
            const auto time = fileTimeOf(*born);
            // Dropping an unreadable birth time instead would leave an identity that says less
            // than was recorded.
            if (!time) return std::nullopt;
            root.folder.setBorn(time);
        }
        if (const auto* volume = JSONMember::find(j, "rootVolume")) {
            if (!volume->is_number_unsigned()) return std::nullopt;
            root.volume = volume->get<uint64_t>();
        }
        if (JSONMember::find(j, "rootSerial")) {
            auto serial = textMember(j, "rootSerial");
            if (!serial || serial->empty()) return std::nullopt;
            root.serial = std::move(*serial);
        }
        out.rootIdentity = std::move(root);
    } else if (JSONMember::find(j, "rootSerial")) {
        return std::nullopt;
    }
    // Where the folder is, on a file system whose inode numbers don't last: the undo judges by it
    // alone, so half of it, or it without the rest of the identity, is no journal of ours.
    const auto* fileSystem = JSONMember::find(j, "rootFileSystem");
    if (fileSystem || JSONMember::find(j, "rootPath")) {
        auto path = textMember(j, "rootPath");
        // The place is stored inside rootIdentity, so the identity must have been read above
        // before it can be set.
        if (!out.rootIdentity || !fileSystem || !fileSystem->is_number_unsigned() || !path || path->empty())
            return std::nullopt;
        out.rootIdentity->place = FolderIdentity::Place{.path = std::move(*path), .fileSystem = fileSystem->get<uint64_t>()};
    }
    // A moved file's inode lies on the run's folder's device.
    const uint64_t rootDevice = out.rootIdentity && out.rootIdentity->folder.inode() ? out.rootIdentity->folder.inode()->device : 0;
    // One bad move refuses the whole journal: leaving just that move out would give an undo that
    // passes over a file without telling.
    for (const auto& move : *moves) {
        auto record = OrganizerJSON::moveRecord(move, rootDevice);
        if (!record) return std::nullopt;
        out.moves.push_back(std::move(*record));
    }
    // A journal of an older version has none: no empty file it names is taken for a claim.
    if (const auto* claims = JSONMember::find(j, "claims")) {
        if (!claims->is_array()) return std::nullopt;
        for (const auto& item : *claims) {
            auto claim = OrganizerJSON::claim(item);
            if (!claim) return std::nullopt;
            out.claims.push_back(std::move(*claim));
        }
    }
    // The readable texts go in first and fix the count; when exact texts were kept beside them,
    // the loop further down overwrites each in place.
    for (const auto& folder : *created) {
        if (!folder.is_string()) return std::nullopt;
        out.createdDirectories.push_back(folder.get<std::string>());
    }
    if (auto exact = j.find(exactKey("createdDirectories")); exact != j.end()) {
        // The arrays are matched by position, so with different lengths an exact text could land
        // on the wrong folder.
        if (!exact->is_array() || exact->size() != out.createdDirectories.size()) return std::nullopt;
        for (size_t i = 0; i < exact->size(); ++i) {
            const auto& text = (*exact)[i];
            auto decoded = text.is_string() ? PercentEncoding::decode(text.get_ref<const std::string&>()) : std::nullopt;
            if (!decoded) return std::nullopt;
            out.createdDirectories[i] = std::move(*decoded);
        }
    }
    return out;
}

// Serves both the journal's `moves` and the `moved` notes that OrganizerJournalStore::withNotes
// lays over them; both callers pass the run folder's device.
std::optional<MoveRecord> OrganizerJSON::moveRecord(const nlohmann::json& j, uint64_t device) {
    if (!j.is_object()) return std::nullopt;
    auto source = textMember(j, "source");
    auto destination = textMember(j, "destination");
    if (!source || !destination) return std::nullopt;
    MoveRecord record{.source = std::move(*source), .destination = std::move(*destination)};
    const auto moved = identityMember(j, device);
    if (!moved) return std::nullopt;
    // An empty identity means none of its keys was there, which is how to_json writes a move
    // without `moved`. It stays unset, so the move does not look as if an identity had been
    // recorded.
    if (*moved != ItemIdentity{}) record.moved = moved;
    if (const auto* unsure = JSONMember::find(j, "unsure"); unsure && unsure->is_boolean())
        record.unsure = unsure->get<bool>();
    return record;
}

// `inode` is checked here because identityMember would accept an object without it and leave the
// inode unset.
std::optional<Claim> OrganizerJSON::claim(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto path = textMember(j, "path");
    const auto* device = JSONMember::find(j, "device");
    // Without its inode, a claim can't be told from another empty file.
    if (!path || !device || !device->is_number_unsigned() || !JSONMember::find(j, "inode")) return std::nullopt;
    auto made = identityMember(j, device->get<uint64_t>());
    if (!made) return std::nullopt;
    return Claim{.path = std::move(*path), .made = *made};
}

} // namespace quillmere
