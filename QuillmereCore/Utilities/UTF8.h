#pragma once

#include <string>
#include <string_view>

namespace quillmere::UTF8 {

// The bytes as valid UTF-8: each ill-formed sequence (its longest valid prefix, or one
// stray byte) becomes U+FFFD; everything well-formed is kept as it is.
std::string repaired(std::string_view bytes);
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValid(std::string_view bytes);

} // namespace quillmere::UTF8
