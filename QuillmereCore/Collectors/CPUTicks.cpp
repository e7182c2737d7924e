/*
 * Reads the tick counters by handing the root to ProcStat.
 */
#include "Collectors/CPUTicks.h"

#include "Platform/Linux/ProcStat.h"

namespace quillmere {

std::optional<CPUTicks> CPUTicks::read(const FsRoot& root) { return ProcStat::readCPUTicks(root); }

} // namespace quillmere
