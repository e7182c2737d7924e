/*
 * Turns an application key into a display name and remembers the answer. info looks in the cache
 * and calls read on a miss; read handles the "system" and "exe:" keys itself and takes any other
 * key for a desktop file's path. Names from desktop files are decoded from UTF-8 to code points,
 * so that lengths, marks and spaces are judged by character, then encoded again. A cached answer
 * is not refreshed, so a desktop file edited later keeps its earlier name here.
 */
#include "Aggregation/BundleInfoCache.h"

#include <clocale>
#include <string_view>
#include <vector>

#include "Aggregation/AppGrouper.h"
#include "Platform/Linux/DesktopEntries.h"

namespace quillmere {

namespace {

// Reads UTF-8 without failing: each byte that cannot begin a complete sequence becomes U+FFFD. The
// bytes C3 A9 give 3 from the first and 0x29 from the second, so (3 << 6) | 0x29 is 0xE9, "é".
std::vector<char32_t> decode(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot lead,
        // such as a stray continuation byte.
        int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        char32_t cp = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        // Checked before the continuation bytes are read, so a sequence cut off at the end is not
        // read past the text.
        bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            else cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(0xFFFD);
            // Skips a single byte, not the claimed length, so C3 followed by "A" gives U+FFFD and
            // still keeps the "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(length);
    }
    return out;
}

// The reverse of decode: 0xE9 falls in the two-byte range and becomes C3 A9. A U+FFFD put in by
// decode is written out as a character of its own.
std::string encode(const std::vector<char32_t>& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Unicode general category Cf (format characters: directional marks, zero-width space, BOM…).
bool isFormat(char32_t c) {
    struct Range { char32_t first, last; };
    static constexpr Range ranges[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F}};
    for (auto r : ranges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

bool isSpaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Folds ASCII letters only, so "É" and "é" stay different.
char32_t fold(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Tries the needle at each position in turn; an empty needle matches at once.
bool containsIgnoringCase(const std::vector<char32_t>& haystack, const std::vector<char32_t>& needle) {
    if (needle.size() > haystack.size()) return false;
    for (size_t start = 0; start + needle.size() <= haystack.size(); ++start) {
        size_t k = 0;
        while (k < needle.size() && fold(haystack[start + k]) == fold(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

// Format characters go first, because one standing outside a space would shield that space from
// the trimming. Spaces inside the name are kept.
std::string clean(const std::string& name) {
    auto text = decode(name);
    std::vector<char32_t> kept;
    kept.reserve(text.size());
    for (char32_t c : text)
        if (!isFormat(c)) kept.push_back(c);
    size_t begin = 0, end = kept.size();
    while (begin < end && isSpaceOrNewline(kept[begin])) ++begin;
    while (end > begin && isSpaceOrNewline(kept[end - 1])) --end;
    return encode(std::vector<char32_t>(kept.begin() + static_cast<long>(begin), kept.begin() + static_cast<long>(end)));
}

} // namespace

BundleInfoCache::BundleInfoCache(std::string messagesLocale) : locale_(std::move(messagesLocale)) {}

std::string BundleInfoCache::processMessagesLocale() {
    // A null second argument asks for the locale without changing it. The result is copied because
    // a later setlocale may overwrite its storage.
    const char* current = std::setlocale(LC_MESSAGES, nullptr);
    return current ? std::string(current) : std::string("C");
}

BundleInfoCache::Info BundleInfoCache::info(const std::string& key) {
    // Holding the lock through read means two threads asking for the same new key cause one read,
    // but a slow disk also delays callers whose key is already cached.
    std::lock_guard guard(lock_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    Info info = read(key);
    cache_.emplace(key, info);
    return info;
}

BundleInfoCache::Info BundleInfoCache::read(const std::string& key) const {
    if (key == AppGrouper::systemKey) return Info{.name = "Linux System"};
    if (key.starts_with("exe:")) return Info{.name = key.substr(4)};

    std::string id = DesktopEntryFile::idForPath(key);
    auto entry = DesktopEntryFile::read(key);
    std::optional<std::string> named = entry ? entry->localizedName(locale_) : std::nullopt;
    std::string name = named.value_or(id);

    // A short name gives way to the longer id it abbreviates. Reverse-domain ids are compared by
    // their last part, so "Kate" stays "Kate" rather than becoming "org.kde.kate".
    auto shortForm = decode(id.substr(id.rfind('.') == std::string::npos ? 0 : id.rfind('.') + 1));
    auto chosen = decode(name);
    // A name "Calc" with the id "org.example.Calculator" becomes "Calculator". The form must be
    // strictly longer, so one of equal length does not replace the name's own capitals.
    if (chosen.size() <= 4 && shortForm.size() > chosen.size() && containsIgnoringCase(shortForm, chosen))
        name = encode(shortForm);

    // The id is given only when the entry was read, although the name may come from the id either
    // way.
    return Info{.name = clean(name), .bundleID = entry ? std::optional<std::string>(id) : std::nullopt};
}

} // namespace quillmere
