#pragma once

#include <memory>
#include <optional>
#include <string>

#include "History/HistoryStore.h"
#include "Models/SystemSnapshot.h"

namespace quillmere::probe {

// "--history FILE": every snapshot the probe prints is also folded into that history database, so
// its rows can be watched with sqlite3 while the probe runs.
class HistoryOption {
public:
    // Reads "--history FILE" or "--history=FILE"; other arguments are left to their own readers.
    static HistoryOption fromArguments(int argc, char** argv);

    bool requested() const { return store_ != nullptr || error_.has_value(); }
    // What to report before sampling: a missing FILE or a database that cannot be opened.
    const std::optional<std::string>& error() const { return error_; }

    void ingest(const SystemSnapshot& snapshot);
    // Writes the closed minutes still pending; the minute in progress is not saved. Call before
    // exit. The text to report when minutes could not be stored, else nothing.
    std::optional<std::string> finish();

private:
    std::unique_ptr<HistoryStore> store_;
    std::optional<std::string> error_;
};

} // namespace quillmere::probe
