#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "Organizer/OrganizerRecords.h"

// JSON of the organizer records. A journal has the stored form of the journal file (five keys,
// the id in upper case, the date as ISO 8601 text in whole seconds; a path that is not UTF-8 is
// written readable, with its exact bytes percent-encoded under the same key + "PercentEncoded").
// The other records are written for tools and checks: field names as keys, absent values null,
// dates ISO 8601.
namespace quillmere {

void to_json(nlohmann::json& j, const MoveRecord& v);
void to_json(nlohmann::json& j, const Claim& v);
void to_json(nlohmann::json& j, const OrganizeJournal& v);
void to_json(nlohmann::json& j, const SkippedItem& v);
void to_json(nlohmann::json& j, const PlannedMove& v);
void to_json(nlohmann::json& j, const OrganizePlan& v);
void to_json(nlohmann::json& j, const OrganizerFailure& v);
void to_json(nlohmann::json& j, const OrganizeOutcome& v);
void to_json(nlohmann::json& j, const UndoOutcome& v);

namespace OrganizerJSON {
// A stored journal object; absent when a key is missing or of the wrong type, the id is not a
// UUID, the date not ISO 8601 text, or kept bytes are not percent-encoding. Never throws.
std::optional<OrganizeJournal> journal(const nlohmann::json& j);
// A move record as a journal keeps it, its inode on `device`; absent when malformed.
std::optional<MoveRecord> moveRecord(const nlohmann::json& j, uint64_t device);
// A claim as a journal keeps it: its path, device, inode, times and size; absent when malformed.
std::optional<Claim> claim(const nlohmann::json& j);
} // namespace OrganizerJSON

} // namespace quillmere
