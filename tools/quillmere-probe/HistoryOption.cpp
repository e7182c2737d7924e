/*
 * Lets the probe record its snapshots in a history database named on the command line. Parsing
 * also opens the store, so a bad path shows up before sampling. With no store, ingest and finish
 * do nothing, and callers need no check of their own.
 */
#include "HistoryOption.h"

#include <string_view>

namespace quillmere::probe {

HistoryOption HistoryOption::fromArguments(int argc, char** argv) {
    HistoryOption option;
    std::optional<std::string> path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--history") {
            if (i + 1 >= argc) {
                option.error_ = "--history needs a file";
                return option;
            }
            // A repeated option replaces the earlier path, so the last one wins.
            path = argv[++i];
        } else if (argument.starts_with("--history=")) {
            path = std::string(argument.substr(10));
        }
    }
    if (!path) return option;
    if (path->empty()) {
        option.error_ = "--history needs a file";
        return option;
    }
    option.store_ = std::make_unique<HistoryStore>(*path);
    if (auto error = option.store_->openError()) {
        option.error_ = "history: " + *path + ": " + *error;
        // Dropping the store leaves only the error, so later snapshots are ignored.
        option.store_.reset();
    }
    return option;
}

void HistoryOption::ingest(const SystemSnapshot& snapshot) {
    if (store_) store_->ingest(snapshot);
}

std::optional<std::string> HistoryOption::finish() {
    if (!store_) return std::nullopt;
    store_->flush();
    const auto error = store_->lastWriteError();
    if (!error) return std::nullopt;
    return "history: " + store_->path() + ": minutes were not saved: " + error->message + " (last tried " +
           ISO8601::format(error->date) + ")";
}

} // namespace quillmere::probe
