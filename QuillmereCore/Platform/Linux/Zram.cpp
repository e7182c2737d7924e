/*
 * Lists the block devices afresh on each call and sums what the zram ones report, keeping no
 * state.
 */
#include "Platform/Linux/Zram.h"

#include <string>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::Zram {

uint64_t memoryUsed(const FsRoot& root) {
    const std::string folder = root.join("/sys/block");
    uint64_t sum = 0;
    for (const auto& name : DirList::names(folder)) {
        if (!name.starts_with("zram")) continue;
        auto line = FileRead::firstLine(folder + "/" + name + "/mm_stat");
        if (!line) continue;
        auto f = TextLines::fields(*line);
        // Guards f[2]; a short line skips its device, and an unparsable third field adds 0.
        if (f.size() < 3) continue;
        sum += Text::parseUInt(f[2]).value_or(0);
    }
    return sum;
}

} // namespace quillmere::Zram
