/*
 * Opens libcurl at run time and fills one table of function pointers for calling it.
 * CurlLibrary::get() runs the loader on its first call and gives the same pointer from then on.
 * The loader opens the library, looks up the symbols and then runs curl_global_init; a step that
 * fails makes the result null.
 */
#include "Platform/Linux/CurlLibrary.h"

#include "Platform/Linux/LoadedSymbol.h"

namespace quillmere {

namespace {

const CurlLibrary* loadCurl() {
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static CurlLibrary curl{};
    decltype(&curl_global_init) globalInit = nullptr;
    // Never unloaded: its threads and handles may outlive any one caller.
    const bool complete =
        loadedSymbol(library, "curl_global_init", globalInit) && loadedSymbol(library, "curl_multi_init", curl.multi_init) &&
        loadedSymbol(library, "curl_multi_add_handle", curl.multi_add_handle) &&
        loadedSymbol(library, "curl_multi_perform", curl.multi_perform) &&
        loadedSymbol(library, "curl_multi_poll", curl.multi_poll) &&
        loadedSymbol(library, "curl_multi_info_read", curl.multi_info_read) &&
        loadedSymbol(library, "curl_multi_remove_handle", curl.multi_remove_handle) &&
        loadedSymbol(library, "curl_multi_cleanup", curl.multi_cleanup) && loadedSymbol(library, "curl_easy_init", curl.easy_init) &&
        loadedSymbol(library, "curl_easy_setopt", curl.easy_setopt) &&
        loadedSymbol(library, "curl_easy_perform", curl.easy_perform) &&
        loadedSymbol(library, "curl_easy_getinfo", curl.easy_getinfo) &&
        loadedSymbol(library, "curl_easy_cleanup", curl.easy_cleanup) && loadedSymbol(library, "curl_url", curl.url) &&
        loadedSymbol(library, "curl_url_set", curl.url_set) && loadedSymbol(library, "curl_url_get", curl.url_get) &&
        loadedSymbol(library, "curl_url_cleanup", curl.url_cleanup) && loadedSymbol(library, "curl_free", curl.free);
    // globalInit is called only after the lookups have succeeded, so a null pointer is never
    // called. A partly filled table stays inside this function.
    if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &curl;
}

} // namespace

const CurlLibrary* CurlLibrary::get() {
    // The initialiser of a static local runs once even when threads race here. A null result is
    // kept too, so a failed load is not tried again.
    static const CurlLibrary* loaded = loadCurl();
    return loaded;
}

} // namespace quillmere
