/*
 * Turns a list of names into one English phrase, folding the names past a limit into a closing
 * count that is then joined like any other item.
 */
#include "Utilities/NameList.h"

#include <algorithm>

#include <fmt/format.h>

namespace quillmere::NameList {

std::string joined(const std::vector<std::string>& names, size_t most, std::string_view one, std::string_view several) {
    // A limit of 0 still shows one name, so the count never stands alone.
    const size_t shown = std::min(names.size(), std::max<size_t>(most, 1));
    std::vector<std::string> parts(names.begin(), names.begin() + static_cast<long>(shown));
    if (const size_t rest = names.size() - shown; rest > 0)
        parts.push_back(fmt::format("{} more{}{}", rest, one.empty() ? "" : " ", rest == 1 ? one : several));
    if (parts.empty()) return {};
    std::string out = parts.front();
    for (size_t i = 1; i < parts.size(); ++i) out += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return out;
}

} // namespace quillmere::NameList
