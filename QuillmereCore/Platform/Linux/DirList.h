#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere::DirList {

// Entry names of a folder, "." and ".." left out, in no particular order; empty when unreadable.
std::vector<std::string> names(const std::string& folder);

struct Indexed {
    long index;
    std::string name;
    bool operator==(const Indexed&) const = default;
};

// Entries named prefix + decimal digits + suffix ("hwmon3", "temp2_input"), by number.
std::vector<Indexed> indexed(const std::string& folder, std::string_view prefix, std::string_view suffix = {});

} // namespace quillmere::DirList
