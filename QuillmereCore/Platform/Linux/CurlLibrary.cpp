#include "Platform/Linux/CurlLibrary.h"

#include <dlfcn.h>

namespace quillmere {

namespace {

template <typename Function>
bool resolve(void* library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(::dlsym(library, name));
    return into != nullptr;
}

const CurlLibrary* load() {
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static CurlLibrary curl{};
    decltype(&curl_global_init) globalInit = nullptr;
    // Never unloaded: its threads and handles may outlive any one caller.
    const bool complete =
        resolve(library, "curl_global_init", globalInit) && resolve(library, "curl_multi_init", curl.multi_init) &&
        resolve(library, "curl_multi_add_handle", curl.multi_add_handle) &&
        resolve(library, "curl_multi_perform", curl.multi_perform) &&
        resolve(library, "curl_multi_poll", curl.multi_poll) &&
        resolve(library, "curl_multi_info_read", curl.multi_info_read) &&
        resolve(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
        resolve(library, "curl_multi_cleanup", curl.multi_cleanup) && resolve(library, "curl_easy_init", curl.easy_init) &&
        resolve(library, "curl_easy_setopt", curl.easy_setopt) &&
        resolve(library, "curl_easy_getinfo", curl.easy_getinfo) &&
        resolve(library, "curl_easy_cleanup", curl.easy_cleanup) && resolve(library, "curl_url", curl.url) &&
        resolve(library, "curl_url_set", curl.url_set) && resolve(library, "curl_url_get", curl.url_get) &&
        resolve(library, "curl_url_cleanup", curl.url_cleanup) && resolve(library, "curl_free", curl.free);
    if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &curl;
}

} // namespace

const CurlLibrary* CurlLibrary::get() {
    static const CurlLibrary* loaded = load();
    return loaded;
}

} // namespace quillmere
