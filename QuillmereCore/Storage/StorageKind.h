#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillmere {

// What a file, bundle or folder holds, as the storage screens group it. Declaration order is
// the order every screen lists kinds in.
enum class StorageKind {
    applications,
    developer,
    documents,
    images,
    video,
    audio,
    archives,
    installers,
    appData,
    caches,
    trash,
    system,
    other
};

inline constexpr std::array<StorageKind, 13> allStorageKinds{
    StorageKind::applications, StorageKind::developer, StorageKind::documents, StorageKind::images,
    StorageKind::video,        StorageKind::audio,     StorageKind::archives,  StorageKind::installers,
    StorageKind::appData,      StorageKind::caches,    StorageKind::trash,     StorageKind::system,
    StorageKind::other};

// The raw value (the case name), also the kind's id and its encoded form.
std::string_view toString(StorageKind kind);
// Exact and case-sensitive: "AppData" is no kind.
std::optional<StorageKind> storageKindFromString(std::string_view text);
// Display name ("Photos & Images").
std::string_view name(StorageKind kind);
// Symbol name, mapped to an icon by the application.
std::string_view symbol(StorageKind kind);

namespace StorageKinds {

// Lower-case extension (no dot) → kind; built once, read-only afterwards.
const std::unordered_map<std::string, StorageKind>& byExtension();
// The kind of an extension in any case; `other` for the empty or an unknown extension.
StorageKind classify(std::string_view extension);
// Exact folder name → note, for regenerable project build and dependency folders.
const std::unordered_map<std::string, std::string>& artifactFolders();
// Extensions of bundles that are folders on disk; such a folder is shown as one item.
bool isBundleExtension(std::string_view lowerCaseExtension);
// The kind a folder's own path forces, compared as whole strings (never by prefix). `home` has
// no trailing slash.
std::optional<StorageKind> directoryKind(std::string_view path, std::string_view home);

// The extension of a path's last component: the text after its last dot, empty when there is
// none, when the dot starts the name (".bashrc") or when the name ends with the dot.
std::string_view pathExtension(std::string_view path);
// ASCII lower-casing, plus the Kelvin sign, the one non-ASCII letter whose lower case is ASCII.
std::string lowerCased(std::string_view text);

} // namespace StorageKinds
} // namespace quillmere
