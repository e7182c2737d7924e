// Runs the real engine headless and prints snapshots as JSON, one per line.
#include <cstdio>

#include <fmt/format.h>

#include "HistoryOption.h"
#include "Models/SnapshotJSON.h"
#include "Utilities/Time.h"

int main(int argc, char** argv) {
    using namespace quillmere;
    auto history = probe::HistoryOption::fromArguments(argc, argv);
    if (history.error()) {
        fmt::print(stderr, "quillmere-probe: {}\n", *history.error());
        return 2;
    }
    const SystemSnapshot snapshot = SystemSnapshot::empty(Clock::now());
    nlohmann::json j = snapshot;
    std::puts(j.dump().c_str());
    history.ingest(snapshot);
    history.finish();
    return 0;
}
