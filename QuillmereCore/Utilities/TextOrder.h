#pragma once

#include <functional>
#include <string_view>

namespace quillmere::TextOrder {

// A text order for sorting names as people expect ("file2" before "file10"). The application
// injects a locale-aware collator; the core and its tests use `standard`.
using Compare = std::function<int(std::string_view, std::string_view)>;

// ASCII case-folded, digit runs compared by value, other bytes by code point; -1, 0 or 1.
int standard(std::string_view a, std::string_view b);

} // namespace quillmere::TextOrder
