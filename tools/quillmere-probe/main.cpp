// Runs the real engine headless and prints snapshots as JSON, one per line.
// --once: reads this machine's collectors twice, one second apart, and prints one object.
// --root DIR: reads the hardware parts from a copy of /sys and /proc.
#include <cstdio>
#include <cstring>

#include "HardwareParts.h"
#include "MachineParts.h"
#include "Models/SnapshotJSON.h"
#include "Utilities/Time.h"

int main(int argc, char** argv) {
    using namespace quillmere;
    bool once = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0) once = true;
        else if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) ++i;
        else {
            std::fprintf(stderr, "usage: quillmere-probe [--once] [--root DIR]\n");
            return 2;
        }
    }
    nlohmann::json j = once ? nlohmann::json::object() : nlohmann::json(SystemSnapshot::empty(Clock::now()));
    if (once) probe::fillMachineParts(j);
    probe::addHardwareParts(j, probe::rootFromArguments(argc, argv));
    std::puts(j.dump().c_str());
    return 0;
}
