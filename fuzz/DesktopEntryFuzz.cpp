// Desktop entries (.desktop files): names, Exec and TryExec, and the ids of their paths.
#include "Platform/Linux/DesktopEntries.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = fuzz::text(data, size);
    if (auto entry = DesktopEntryFile::parse(text)) {
        for (const char* locale : {"de_DE.UTF-8@euro", "pt_BR", "C", ""}) entry->localizedName(locale);
        if (entry->exec)
            if (auto program = DesktopEntryFile::execProgram(*entry->exec))
                fuzz::check(!program->empty(), "a program has a name");
    }
    DesktopEntryFile::execProgram(text);
    DesktopEntryFile::idForPath(text);
    return 0;
}
