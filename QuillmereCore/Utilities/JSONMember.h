#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// Lenient reads of an object's members: a member that is missing, or of another type, is absent
// (so is any member of a value that is not an object).
namespace quillmere::JSONMember {

// An array whose every element passes `test` (&nlohmann::json::is_string and the like).
inline bool isArrayOf(const nlohmann::json& value, bool (nlohmann::json::*test)() const noexcept) {
    if (!value.is_array()) return false;
    for (const auto& element : value)
        if (!(element.*test)()) return false;
    return true;
}

inline const nlohmann::json* find(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

inline const std::string* string(const nlohmann::json& object, std::string_view key) {
    const auto* value = find(object, key);
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

inline std::optional<std::string> text(const nlohmann::json& object, std::string_view key) {
    const auto* value = string(object, key);
    return value ? std::optional(*value) : std::nullopt;
}

inline std::optional<double> number(const nlohmann::json& object, std::string_view key) {
    const auto* value = find(object, key);
    return value && value->is_number() ? std::optional(value->get<double>()) : std::nullopt;
}

inline std::optional<int64_t> integer(const nlohmann::json& object, std::string_view key) {
    const auto* value = find(object, key);
    return value && value->is_number_integer() ? std::optional(value->get<int64_t>()) : std::nullopt;
}

// An array of strings; absent when any element is not one.
inline std::optional<std::vector<std::string>> texts(const nlohmann::json& object, std::string_view key) {
    const auto* value = find(object, key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& element : *value) {
        if (!element.is_string()) return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

} // namespace quillmere::JSONMember
