#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillmere::JSONList {

// A member of a JSON object, or null when the object lacks it.
inline const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A list as one compact JSON array text; each element gives its own ordered object.
template <typename T>
std::string encode(const std::vector<T>& items) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& item : items) list.push_back(item.toJSON());
    return list.dump();
}

// One element that does not decode fails the whole list, as stored lists are all or nothing.
template <typename T>
std::optional<std::vector<T>> decode(std::string_view text) {
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    std::vector<T> items;
    items.reserve(parsed.size());
    for (const auto& element : parsed) {
        auto item = T::fromJSON(element);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
    }
    return items;
}

} // namespace quillmere::JSONList
