#pragma once

#include <string>
#include <string_view>

namespace quillmere::UTF8 {

// The bytes as valid UTF-8: each ill-formed sequence (its longest valid prefix, or one
// stray byte) becomes U+FFFD; everything well-formed is kept as it is.
std::string repaired(std::string_view bytes);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValid(std::string_view bytes);

// The bytes repaired, with every control character (C0, DEL, C1), line and paragraph separator
// and bidirectional mark, embedding, override or isolate replaced by U+FFFD: a name set inside a
// sentence can then neither break its lines nor reorder the text around it.
std::string displaySafe(std::string_view bytes);

} // namespace quillmere::UTF8
