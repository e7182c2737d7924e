/*
 * Lists the entries of a folder and picks out the numbered ones. indexed() filters what names()
 * returns and sorts by the parsed number, so "hwmon10" comes after "hwmon2". A folder that cannot
 * be opened gives an empty list from both.
 */
#include "Platform/Linux/DirList.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include <dirent.h>

#include "Platform/Linux/UniqueFd.h"

namespace quillmere::DirList {

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    const UniqueDir dir(::opendir(folder.c_str()));
    if (!dir) return out;
    while (auto* entry = ::readdir(dir.get())) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        out.emplace_back(name);
    }
    return out;
}

std::vector<Indexed> indexed(const std::string& folder, std::string_view prefix, std::string_view suffix) {
    std::vector<Indexed> out;
    for (auto& name : names(folder)) {
        std::string_view view(name);
        // The <= demands at least one digit: for "temp" and "_input", "temp_input" has 10
        // characters, just 4 + 6, and is skipped.
        if (view.size() <= prefix.size() + suffix.size() || !view.starts_with(prefix) || !view.ends_with(suffix))
            continue;
        auto digits = view.substr(prefix.size(), view.size() - prefix.size() - suffix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        long index = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (ec != std::errc() || ptr != digits.data() + digits.size()) continue;
        // view and digits point into name, so the move has to come last.
        out.push_back({index, std::move(name)});
    }
    std::sort(out.begin(), out.end(), [](const Indexed& a, const Indexed& b) { return a.index < b.index; });
    return out;
}

} // namespace quillmere::DirList
