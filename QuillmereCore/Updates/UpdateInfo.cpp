/*
 * Reads the release manifest, ranks its version against another and resolves its download address.
 * `decode` refuses a malformed body without throwing. `isNewer` compares the numbers that
 * `versionParts` draws from both versions through `pieceNumber`. `downloadURL` lets libcurl's URL
 * parser do the resolving and gives nothing when the library can't be loaded.
 */
#include "Updates/UpdateInfo.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include <nlohmann/json.hpp>

#include "Platform/Linux/CurlLibrary.h"

namespace quillmere {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int64_t pieceNumber(std::string_view piece) {
    // Reading stops at the first non-digit after the number starts: reading every digit of
    // "1.2b3" as 23 would rank a pre-release above the releases that follow it.
    const auto start = std::find_if(piece.begin(), piece.end(), isDigit);
    const auto end = std::find_if_not(start, piece.end(), isDigit);
    if (start == end) return 0;
    const std::string_view digits = piece.substr(start - piece.begin(), end - start);
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for 64 bits makes from_chars report an error and counts as 0.
    return ec == std::errc() ? value : 0;
}

// A member that must be a string when present; null counts as absent.
bool readOptional(const nlohmann::json& object, const char* key, std::optional<std::string>& out) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

// The handle goes back to the library that made it, so the deleter carries the pointer; `part`
// also takes the library from here.
struct CurlUrlDeleter {
    const CurlLibrary* curl;
    void operator()(CURLU* handle) const { curl->url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

std::optional<std::string> part(const CurlUrl& url, CURLUPart which) {
    const CurlLibrary* curl = url.get_deleter().curl;
    char* value = nullptr;
    if (curl->url_get(url.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string text(value);
    // libcurl allocates the text it returns, so it is copied first and then released with
    // libcurl's own `free`.
    curl->free(value);
    return text;
}

} // namespace

std::optional<UpdateInfo> UpdateInfo::decode(std::string_view body) {
    // The last argument turns exceptions off: bad input comes back as a discarded value.
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    auto version = json.find("version");
    auto file = json.find("file");
    if (version == json.end() || !version->is_string() || file == json.end() || !file->is_string())
        return std::nullopt;
    UpdateInfo info{.version = version->get<std::string>(), .file = file->get<std::string>()};
    if (!readOptional(json, "notes", info.notes) || !readOptional(json, "minimumMacOS", info.minimumMacOS))
        return std::nullopt;
    return info;
}

std::vector<int64_t> UpdateInfo::versionParts(std::string_view version) {
    std::vector<int64_t> parts;
    size_t start = 0;
    while (start <= version.size()) {
        size_t dot = version.find('.', start);
        if (dot == std::string_view::npos) dot = version.size();
        // Skips empty pieces, so "1..2" gives [1, 2].
        if (dot > start) parts.push_back(pieceNumber(version.substr(start, dot - start)));
        start = dot + 1;
    }
    return parts;
}

// Numbers are compared, not text: 1.10 is later than 1.9, because 10 > 9. The first differing part
// decides.
bool UpdateInfo::isNewer(std::string_view other) const {
    const auto a = versionParts(version);
    const auto b = versionParts(other);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int64_t left = i < a.size() ? a[i] : 0;
        const int64_t right = i < b.size() ? b[i] : 0;
        if (left != right) return left > right;
    }
    return false;
}

std::optional<std::string> UpdateInfo::downloadURL(const std::string& base) const {
    const CurlLibrary* curl = CurlLibrary::get();
    if (!curl) return std::nullopt;
    CurlUrl url(curl->url(), CurlUrlDeleter{curl});
    if (!url || curl->url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // The host must be read now, as setting `file` replaces the URL in the handle.
    const auto baseHost = part(url, CURLUPART_HOST);
    // Setting a reference on a handle that holds a URL resolves it against that URL.
    if (curl->url_set(url.get(), CURLUPART_URL, file.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // Checked after resolving, since an absolute `file` can replace both the scheme and the host.
    if (part(url, CURLUPART_SCHEME) != "https" || part(url, CURLUPART_HOST) != baseHost) return std::nullopt;
    return part(url, CURLUPART_URL);
}

} // namespace quillmere
