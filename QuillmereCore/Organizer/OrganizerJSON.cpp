#include "Organizer/OrganizerJSON.h"

namespace quillmere {

namespace {

nlohmann::json optionalDate(const std::optional<Date>& date) {
    return date ? nlohmann::json(ISO8601::format(*date)) : nlohmann::json(nullptr);
}

const std::string* stringMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

} // namespace

void to_json(nlohmann::json& j, const MoveRecord& v) {
    j = nlohmann::json{{"source", v.source}, {"destination", v.destination}};
}

void to_json(nlohmann::json& j, const OrganizeJournal& v) {
    j = nlohmann::json{{"id", v.id.string()},
                       {"date", ISO8601::format(v.date)},
                       {"root", v.root},
                       {"moves", v.moves},
                       {"createdDirectories", v.createdDirectories}};
}

void to_json(nlohmann::json& j, const SkippedItem& v) {
    j = nlohmann::json{{"name", v.name},
                       {"path", v.path},
                       {"reason", toString(v.reason)},
                       {"bytes", v.bytes ? nlohmann::json(*v.bytes) : nlohmann::json(nullptr)},
                       {"modified", optionalDate(v.modified)}};
}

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
}

void to_json(nlohmann::json& j, const UndoOutcome& v) {
    j = nlohmann::json{{"restored", v.restored}, {"failures", v.failures}};
}

std::optional<OrganizeJournal> OrganizerJSON::journal(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    const std::string* id = stringMember(j, "id");
    const std::string* date = stringMember(j, "date");
    const std::string* root = stringMember(j, "root");
    auto moves = j.find("moves");
    auto created = j.find("createdDirectories");
    if (!id || !date || !root || moves == j.end() || !moves->is_array() || created == j.end() ||
        !created->is_array())
        return std::nullopt;
    auto uuid = UUID::parse(*id);
    auto instant = ISO8601::parse(*date);
    if (!uuid || !instant) return std::nullopt;

    OrganizeJournal out{.id = *uuid, .date = *instant, .root = *root};
    for (const auto& move : *moves) {
        if (!move.is_object()) return std::nullopt;
        const std::string* source = stringMember(move, "source");
        const std::string* destination = stringMember(move, "destination");
        if (!source || !destination) return std::nullopt;
        out.moves.push_back(MoveRecord{.source = *source, .destination = *destination});
    }
    for (const auto& folder : *created) {
        if (!folder.is_string()) return std::nullopt;
        out.createdDirectories.push_back(folder.get<std::string>());
    }
    return out;
}

} // namespace quillmere
