#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Organizer/OrganizerEntry.h"
#include "Organizer/OrganizerRecords.h"

namespace quillmere {

// Which screen the organizer shows.
enum class OrganizerPhase { idle, preview, review, done };

// The message at the top of the organizer page.
struct OrganizerBanner {
    std::string text;
    bool isError = false;
    bool isWarning = false;      // done, with something to see to later: neither a success nor an error
    std::optional<UUID> awayRun; // the run it says is waiting for its folder
    bool operator==(const OrganizerBanner&) const = default;
};

// What one organize run did.
struct OrganizerRun {
    std::optional<OrganizeJournal> journal; // absent: nothing moved
    std::vector<OrganizerEntry> before;     // the whole plan at Confirm, nothing unticked
    std::vector<PlannedMove> executed;      // in plan order
    std::vector<OrganizerFailure> failures;
    double duration = 0;                    // seconds
    bool operator==(const OrganizerRun&) const = default;
};

// Everything the organizer's screens read, without Qt, so the presenters take it as it is.
struct OrganizerState {
    OrganizerPhase phase = OrganizerPhase::idle;
    std::optional<std::string> folder;
    std::optional<OrganizePlan> plan;
    std::set<std::string> excluded; // sources of unticked moves
    bool scanning = false;
    bool running = false;
    std::optional<OrganizerBanner> banner;
    std::optional<OrganizerRun> run;
    std::vector<OrganizeJournal> history; // newest first
    // The runs of `history` whose folder isn't at its path (as last looked), gone, another folder
    // in its place or one that only looks like it: their undo waits for it.
    std::map<UUID, RunFolder> waiting;

    // The newest run whose folder is there: what "Undo last organize" undoes.
    const OrganizeJournal* newestUndoable() const {
        for (const auto& journal : history)
            if (!waiting.contains(journal.id)) return &journal;
        return nullptr;
    }

    // The plan without the unticked moves.
    std::optional<OrganizePlan> chosen() const {
        if (!plan) return std::nullopt;
        return plan->removing(excluded);
    }
};

} // namespace quillmere
