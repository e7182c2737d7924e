// Kernel cpulists ("0-7,16,18-19") of sysfs.
#include <algorithm>

#include "Platform/Linux/CPUTopology.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Checks the order and range of a list that parses; text that yields no list passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto list = CPUTopology::parseList(fuzz::text(data, size))) {
        fuzz::check(std::is_sorted(list->begin(), list->end()), "sorted");
        // Comparing neighbours is enough because the list is sorted by now: 0, 1, 1 fails at the
        // second 1.
        fuzz::check(std::adjacent_find(list->begin(), list->end()) == list->end(), "no processor twice");
        fuzz::check(list->empty() || list->front() >= 0, "no negative processor");
    }
    return 0;
}
