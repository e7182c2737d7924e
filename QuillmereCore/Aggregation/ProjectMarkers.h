#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quillmere::ProjectMarkers {

// Names whose presence at the top of a folder marks a software project's root, in test order.
// The project detector, the storage scanner and the organizer all test this one list.
inline constexpr std::array<std::string_view, 20> markers{
    ".git",         "package.json",     "Cargo.toml", "go.mod",       "pyproject.toml",
    "composer.json", "Gemfile",         "pom.xml",    "build.gradle", "build.gradle.kts",
    "deno.json",    "requirements.txt", "mix.exs",    "Package.swift", "setup.py",
    "Pipfile",      "artisan",          "manage.py",  "docker-compose.yml", "compose.yaml"};

// Whether the folder directly holds one of the markers (a file or a folder of that name).
bool contains(const std::string& folder);
// The same for an open folder, so depth and path length do not matter.
bool containsAt(int folderFd);

} // namespace quillmere::ProjectMarkers
