// The per-process files of /proc/PID: stat, status, io, cmdline and cgroup, and the desktop ids a
// cgroup path names. One input is tried as each of them.
#include <string>

#include "Platform/Linux/DesktopEntries.h"
#include "Platform/Linux/ProcPid.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    if (auto stat = ProcPid::parseStat(text)) {
        fuzz::check(stat->comm.size() < size, "the name lies inside the text");
        ProcPid::statusCode(stat->state);
    }
    ProcPid::parseStatus(text);
    ProcPid::parseIO(text);

    const auto arguments = ProcPid::splitCmdline(text);
    size_t bytes = 0;
    for (const auto& argument : arguments) bytes += argument.size() + 1;
    fuzz::check(size == 0 ? arguments.empty() : bytes == size || bytes == size + 1, "arguments cover the text");

    if (auto path = ProcPid::cgroupPath(text)) {
        size_t start = 0;
        while (start <= path->size()) {
            size_t slash = path->find('/', start);
            if (slash == std::string::npos) slash = path->size();
            DesktopEntries::idsForUnit(std::string_view(*path).substr(start, slash - start));
            start = slash + 1;
        }
    }
    ProcPid::stripDeleted(std::string(text));
    return 0;
}
