#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::NameList {

// Names as a sentence lists them: "a", "a and b", "a, b and c". Past `most` names the rest are
// counted, with the noun given for one and for several (none when empty): "a, b, c and 2 more places".
std::string joined(const std::vector<std::string>& names, size_t most, std::string_view one, std::string_view several);
inline std::string joined(const std::vector<std::string>& names) { return joined(names, names.size(), {}, {}); }

} // namespace quillmere::NameList
