#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "Organizer/OrganizerRecords.h"

// JSON of the organizer records. A journal has the stored form of the journal file (five keys,
// the id in upper case, the date as ISO 8601 text in whole seconds); the other records are
// written for tools and checks: field names as keys, absent values null, dates ISO 8601.
namespace quillmere {

void to_json(nlohmann::json& j, const MoveRecord& v);
void to_json(nlohmann::json& j, const OrganizeJournal& v);
void to_json(nlohmann::json& j, const SkippedItem& v);
void to_json(nlohmann::json& j, const PlannedMove& v);
void to_json(nlohmann::json& j, const OrganizePlan& v);
void to_json(nlohmann::json& j, const OrganizerFailure& v);
void to_json(nlohmann::json& j, const OrganizeOutcome& v);
void to_json(nlohmann::json& j, const UndoOutcome& v);

namespace OrganizerJSON {
// A stored journal object; absent when a key is missing or of the wrong type, the id is not a
// UUID or the date not ISO 8601 text. Never throws.
std::optional<OrganizeJournal> journal(const nlohmann::json& j);
} // namespace OrganizerJSON

} // namespace quillmere
