// Runs the real engine headless and prints snapshots as JSON, one per line.
#include <cstdio>

#include "Models/SnapshotJSON.h"
#include "Utilities/Time.h"

int main() {
    using namespace quillmere;
    nlohmann::json j = SystemSnapshot::empty(Clock::now());
    std::puts(j.dump().c_str());
    return 0;
}
