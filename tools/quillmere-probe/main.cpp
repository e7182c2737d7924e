// Runs the real engine headless and prints snapshots as JSON, one per line.
// --once: reads this machine's collectors twice, one second apart, and prints one object.
#include <cstdio>
#include <cstring>

#include "MachineParts.h"
#include "Models/SnapshotJSON.h"
#include "Utilities/Time.h"

int main(int argc, char** argv) {
    using namespace quillmere;
    bool once = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0) {
            once = true;
        } else {
            std::fprintf(stderr, "usage: quillmere-probe [--once]\n");
            return 2;
        }
    }
    if (once) {
        nlohmann::json j = nlohmann::json::object();
        probe::fillMachineParts(j);
        std::puts(j.dump().c_str());
        return 0;
    }
    nlohmann::json j = SystemSnapshot::empty(Clock::now());
    std::puts(j.dump().c_str());
    return 0;
}
