// ~/.config/user-dirs.dirs.
#include "Platform/Linux/Env.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // There is no early return: even empty or broken text must yield all eight folders, each one
    // starting with a slash.
    const auto dirs = UserDirsFile::parse(std::string(fuzz::text(data, size)), "/home/someone");
    for (const auto* folder : {&dirs.desktop, &dirs.download, &dirs.documents, &dirs.music, &dirs.pictures,
                               &dirs.videos, &dirs.templates, &dirs.publicShare})
        fuzz::check(!folder->empty() && folder->front() == '/', "every folder is absolute");
    return 0;
}
