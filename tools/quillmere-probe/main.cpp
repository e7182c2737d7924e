// Runs the real engine headless and prints snapshots as JSON, one per line.
#include <cstdio>

#include "HardwareParts.h"
#include "Models/SnapshotJSON.h"
#include "Utilities/Time.h"

int main(int argc, char** argv) {
    using namespace quillmere;
    nlohmann::json j = SystemSnapshot::empty(Clock::now());
    probe::addHardwareParts(j, probe::rootFromArguments(argc, argv));
    std::puts(j.dump().c_str());
    return 0;
}
