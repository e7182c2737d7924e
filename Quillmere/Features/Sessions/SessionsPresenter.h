#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "History/HistoryRecords.h"
#include "Sessions/SessionSummary.h"
#include "Utilities/Time.h"

// The sessions page without widgets: the recording card in its two states and the list of saved
// sessions.
namespace quillmere::SessionsPresenter {

inline constexpr std::string_view kSubtitle =
    "Record a stretch of work \u2014 a build, a meeting, a game \u2014 and see what used your computer.";
inline constexpr std::string_view kRecording = "Recording";
inline constexpr std::string_view kNewSession = "New session";
inline constexpr std::string_view kRecordSymbol = "record.circle";
inline constexpr std::string_view kRecordingCaption = "Recording\u2026";
inline constexpr std::string_view kStop = "Stop & summarize";
inline constexpr std::string_view kNamePlaceholder = "Session name (optional)";
inline constexpr std::string_view kStart = "Start recording";
inline constexpr std::string_view kNote = "Sessions are stored locally with per-app CPU, memory and I/O totals.";
inline constexpr std::string_view kPast = "Past sessions";
inline constexpr std::string_view kPastSymbol = "clock";
inline constexpr std::string_view kNoSaved = "No saved sessions yet.";
inline constexpr std::string_view kDeleteTip = "Delete this session record";
inline constexpr int kNameWidth = 260;

struct Recording {
    bool running = false;
    std::string title;   // "Recording" or "New session"
    std::string elapsed; // while running: from the start to now
    bool operator==(const Recording&) const = default;
};

struct Row {
    int64_t id = 0; // the identity
    std::string name;
    std::string detail; // start, and the length when it ended
    std::string spoken; // what a screen reader hears of the row: the name, start and length it shows
    std::string deleteName; // its delete button's, naming the record by what the row shows: several
                            // may share a name and a start
    bool operator==(const Row&) const = default;
};

// `start` is the running recording's, absent when none runs.
Recording recording(std::optional<Date> start, Date now);

// The stored sessions that have a summary, in the store's order (newest first). `date` writes a
// start as the user's locale abbreviates a date and a time.
std::vector<Row> saved(const std::vector<StoredSession>& stored, const std::function<std::string(Date)>& date);

// The recording that stopped last could not be stored: its name and the store's reason.
std::string saveFailure(const std::string& name, const std::string& reason);

// What selecting a row shows: its summary, or nothing when it has none or it does not decode.
std::optional<SessionSummary> selection(const StoredSession& session);

} // namespace quillmere::SessionsPresenter
