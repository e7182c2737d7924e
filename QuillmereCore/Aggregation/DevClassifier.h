#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmere::DevClassifier {

enum class Category { runtime, server, database, container, ai, buildTool };

std::string toString(Category category);
// Exactly the six raw values; anything else is absent.
std::optional<Category> categoryFromString(std::string_view text);

struct Match {
    std::string kind; // "Node", "Vite", "Postgres"…
    Category category = Category::runtime;

    bool operator==(const Match&) const = default;
};

struct Hint {
    std::string needle; // lower case
    Match match;

    bool operator==(const Hint&) const = default;
};

// Lower-case executable name → what it is.
const std::unordered_map<std::string, Match>& executables();
// Argument hints, tested in this order.
const std::vector<Hint>& hintNeedles();

// Absent when the process is no development tooling. arguments holds the program itself first.
std::optional<Match> classify(std::string_view name, const std::optional<std::string>& path,
                              const std::optional<std::vector<std::string>>& arguments);

// The local AI desktop application an application key belongs to, or absent.
std::optional<std::string> aiRuntime(const std::optional<std::string>& bundlePath);

} // namespace quillmere::DevClassifier
