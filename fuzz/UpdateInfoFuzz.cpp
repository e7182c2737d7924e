// The release manifest the update check downloads.
#include "Updates/UpdateInfo.h"
#include "FuzzSupport.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto body = fuzz::text(data, size);
    // The version splitter gets the raw body before decoding, so it also meets text that is no
    // manifest.
    UpdateInfo::versionParts(body);
    const auto info = UpdateInfo::decode(body);
    if (!info) return 0;
    fuzz::check(!info->isNewer(info->version), "a version is not newer than itself");
    info->isNewer("0.1.0");
    // Having no URL is an accepted answer. With position 0, rfind can match only at the very
    // start.
    if (auto url = info->downloadURL("https://quillmere.example/"))
        fuzz::check(url->rfind("https://", 0) == 0, "downloads are offered over https only");
    return 0;
}
