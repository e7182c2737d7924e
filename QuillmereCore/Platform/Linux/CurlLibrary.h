#pragma once

#include <curl/curl.h>

namespace quillmere {

// libcurl, loaded the first time it is needed rather than at start: linked to the program it
// brings some twenty libraries into every run (TLS, LDAP, SSH, Kerberos) and starts GnuTLS,
// megabytes of memory and milliseconds of start-up that most runs never use. Thread-safe.
struct CurlLibrary {
    // The loaded library with curl_global_init done, or null when it cannot be loaded.
    static const CurlLibrary* get();

    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_url) url;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_free) free;
};

} // namespace quillmere
