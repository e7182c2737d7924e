#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillmere::NameFit {

// The first bytes of `text`, at most `limit` of them, never ending inside a UTF-8 character, so
// that a name shortened to fit the file system's limit on one name (NAME_MAX bytes) still reads.
inline std::string cut(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    size_t keep = limit;
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    return std::string(text.substr(0, keep));
}

} // namespace quillmere::NameFit
