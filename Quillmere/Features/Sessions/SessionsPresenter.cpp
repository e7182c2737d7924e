#include "Features/Sessions/SessionsPresenter.h"

#include "Utilities/Formatters.h"

namespace quillmere::SessionsPresenter {

Recording recording(std::optional<Date> start, Date now) {
    if (!start) return {.running = false, .title = std::string(kNewSession), .elapsed = {}};
    return {.running = true, .title = std::string(kRecording), .elapsed = Formatters::duration(now - *start)};
}

std::vector<Row> saved(const std::vector<StoredSession>& stored, const std::function<std::string(Date)>& date) {
    std::vector<Row> rows;
    for (const StoredSession& s : stored) {
        // The running recording's row, or one that never finished, has no summary yet.
        if (!s.summaryJSON) continue;
        const std::string start = date(s.start);
        const std::optional<std::string> length = s.end ? std::optional(Formatters::duration(*s.end - s.start)) : std::nullopt;
        // The start shows the minute only: sessions of one name begun in the same minute are told
        // apart by how long they ran.
        const std::string when = start + (length ? ", " + *length : "");
        rows.push_back({.id = s.id,
                        .name = s.name,
                        .detail = length ? start + " \u00b7 " + *length : start,
                        .spoken = s.name + ", " + when,
                        .deleteName = "Delete session record \u201c" + s.name + "\u201d, " + when});
    }
    return rows;
}

std::string saveFailure(const std::string& name, const std::string& reason) {
    return "\u201c" + name + "\u201d couldn't be saved (" + reason + ").";
}

std::optional<SessionSummary> selection(const StoredSession& session) {
    if (!session.summaryJSON) return std::nullopt;
    return SessionSummary::fromJSON(*session.summaryJSON);
}

} // namespace quillmere::SessionsPresenter
