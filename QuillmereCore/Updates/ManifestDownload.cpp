#include "Updates/ManifestDownload.h"

#include <algorithm>

#include "Platform/Linux/CurlLibrary.h"

namespace quillmere::ManifestDownload {

namespace {

struct Body {
    std::string bytes;
    size_t limit = 0;
};

// What has arrived is kept as it comes; one byte past the limit ends the transfer, so an endless
// answer costs no more than the limit.
size_t append(char* data, size_t size, size_t count, void* into) {
    auto& body = *static_cast<Body*>(into);
    const size_t length = size * count;
    if (body.bytes.size() + length > body.limit) return 0;
    body.bytes.append(data, length);
    return length;
}

} // namespace

std::optional<std::string> fetch(const std::string& url, const Limits& limits, const std::string& extraAuthorities) {
    const bool secure = url.rfind("https://", 0) == 0;
    const CurlLibrary* curl = CurlLibrary::get();
    if (!curl) return std::nullopt;
    CURL* easy = curl->easy_init();
    if (!easy) return std::nullopt;
    Body body{.limit = limits.maxBytes};
    curl->easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Redirects are followed, but never from https down to plain http.
    curl->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl->easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    // The whole check, however slowly the bytes come; and no byte for the idle time fails it
    // (whole seconds at the least, as that is what libcurl measures).
    curl->easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.deadlineMs));
    curl->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.idleMs));
    curl->easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl->easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>((limits.idleMs + 999) / 1000)));
    curl->easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, append);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_blob extra{.data = const_cast<char*>(extraAuthorities.data()), .len = extraAuthorities.size(), .flags = CURL_BLOB_COPY};
    if (!extraAuthorities.empty()) curl->easy_setopt(easy, CURLOPT_CAINFO_BLOB, &extra);
    // Any HTTP answer counts as answered: an error page fails the check only by not being a
    // manifest. What fails outright is no answer at all (no connection, TLS refused, time-out).
    const CURLcode result = curl->easy_perform(easy);
    curl->easy_cleanup(easy);
    if (result != CURLE_OK) return std::nullopt;
    return std::move(body.bytes);
}

} // namespace quillmere::ManifestDownload
