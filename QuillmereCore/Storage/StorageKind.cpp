/*
 * Decides which StorageKind an extension or a folder path belongs to, and gives each kind its raw,
 * display and symbol text. An extension, as pathExtension cuts it from a path, is lower-cased by
 * classify and looked up in a table; a folder path is compared by directoryKind with fixed places
 * and may get no answer. The tables are function-local statics, so their first construction is
 * thread-safe and later calls share one read-only copy.
 */
#include "Storage/StorageKind.h"
#include "Utilities/Ascii.h"
#include "Utilities/FileTypes.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace quillmere {

// The switch has no default, so a compiler that warns about unhandled enumerators points out a new
// kind; the return after it serves values outside the enum. storageKindFromString matches these
// strings and the JSON form uses them as keys, so changing one changes both.
std::string_view toString(StorageKind kind) {
    switch (kind) {
    case StorageKind::applications: return "applications";
    case StorageKind::developer: return "developer";
    case StorageKind::documents: return "documents";
    case StorageKind::images: return "images";
    case StorageKind::video: return "video";
    case StorageKind::audio: return "audio";
    case StorageKind::archives: return "archives";
    case StorageKind::installers: return "installers";
    case StorageKind::appData: return "appData";
    case StorageKind::caches: return "caches";
    case StorageKind::trash: return "trash";
    case StorageKind::system: return "system";
    case StorageKind::other: return "other";
    }
    return "other";
}

// Tries each kind's toString until one equals the text, so the two can't drift apart; a kind left
// out of allStorageKinds would not be found. "appData" gives appData, while the display name "App
// Data" gives nothing.
std::optional<StorageKind> storageKindFromString(std::string_view text) {
    for (auto kind : allStorageKinds)
        if (toString(kind) == text) return kind;
    return std::nullopt;
}

// Display text only: storageKindFromString doesn't accept it, so rewording it leaves the round
// trip through toString intact.
std::string_view name(StorageKind kind) {
    switch (kind) {
    case StorageKind::applications: return "Applications";
    case StorageKind::developer: return "Developer";
    case StorageKind::documents: return "Documents";
    case StorageKind::images: return "Photos & Images";
    case StorageKind::video: return "Movies & Video";
    case StorageKind::audio: return "Music & Audio";
    case StorageKind::archives: return "Archives";
    case StorageKind::installers: return "Installers & Disk Images";
    case StorageKind::appData: return "App Data";
    case StorageKind::caches: return "Caches";
    case StorageKind::trash: return "Trash";
    case StorageKind::system: return "System";
    case StorageKind::other: return "Other Files";
    }
    return "Other Files";
}

std::string_view symbol(StorageKind kind) {
    switch (kind) {
    case StorageKind::applications: return "app.dashed";
    case StorageKind::developer: return "hammer";
    case StorageKind::documents: return "doc.text";
    case StorageKind::images: return "photo";
    case StorageKind::video: return "film";
    case StorageKind::audio: return "music.note";
    case StorageKind::archives: return "archivebox";
    case StorageKind::installers: return "opticaldiscdrive";
    case StorageKind::appData: return "folder.badge.gearshape";
    case StorageKind::caches: return "clock.arrow.circlepath";
    case StorageKind::trash: return "trash";
    case StorageKind::system: return "gearshape.2";
    case StorageKind::other: return "doc";
    }
    return "doc";
}

namespace StorageKinds {

// Rows are written by kind and turned round into one entry per extension. Keys must be lower case
// without a dot, since classify lower-cases its input before the lookup and would not find an
// entry such as "JPG".
const std::unordered_map<std::string, StorageKind>& byExtension() {
    static const std::unordered_map<std::string, StorageKind> table = [] {
        using K = StorageKind;
        const std::vector<std::pair<K, std::vector<std::string_view>>> rows{
            {K::documents, {"pdf", "doc", "docx", "pages", "txt", "rtf", "md", "xls", "xlsx", "numbers",
                            "csv", "ppt", "pptx", "key", "odt", "ods", "epub", "mobi", "html", "htm",
                            "json", "xml", "sketch", "fig", "psd", "ai", "indd"}},
            {K::images, {"jpg", "jpeg", "png", "heic", "heif", "gif", "tiff", "tif", "bmp", "webp", "raw",
                         "cr2", "cr3", "nef", "arw", "dng", "svg", "icns", "photoslibrary"}},
            {K::video, {"mov", "mp4", "m4v", "avi", "mkv", "wmv", "flv", "webm", "mpg", "mpeg", "mts",
                        "m2ts", "prproj", "fcpbundle", "imovieproject"}},
            {K::audio, {"mp3", "m4a", "aac", "wav", "aiff", "aif", "flac", "ogg", "opus", "wma", "band",
                        "logicx", "als"}},
            {K::archives, {"zip", "tar", "gz", "tgz", "bz2", "xz", "7z", "rar", "zst", "cpio", "lz", "z"}},
            {K::installers, FileTypes::withLinuxInstallers({"dmg", "pkg", "iso", "img", "mpkg", "ipsw",
                                                            "sparseimage", "sparsebundle", "vmdk", "vdi",
                                                            "qcow2", "ova", "ovf"})},
            {K::applications, {"app", "ipa"}},
            {K::developer, {"swift", "m", "h", "c", "cpp", "hpp", "rs", "go", "py", "js", "ts", "tsx",
                            "jsx", "java", "kt", "rb", "php", "o", "a", "dylib", "framework",
                            "xcarchive", "xcodeproj", "xcworkspace", "class", "jar", "wasm", "pyc",
                            "log", "sql", "sqlite", "db"}},
        };
        std::unordered_map<std::string, StorageKind> map;
        for (const auto& [kind, extensions] : rows)
            for (auto extension : extensions) map.insert_or_assign(std::string(extension), kind);
        return map;
    }();
    return table;
}

std::string lowerCased(std::string_view text) {
    static constexpr std::string_view kelvin = "\xE2\x84\xAA"; // U+212A, whose lower case is "k"
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // compare clamps its length at the end of the text, so a cut-off sequence in the last
        // bytes is simply unequal and nothing is read past the end.
        if (text.compare(i, kelvin.size(), kelvin) == 0) {
            out.push_back('k');
            // The loop's own ++i takes the third byte: a sign at index 0 moves i to 2, then on to
            // 3.
            i += kelvin.size() - 1;
            continue;
        }
        out.push_back(Ascii::lower(text[i]));
    }
    return out;
}

// "JPG" becomes "jpg" and gives images. "tar.gz" isn't a key, so only its last part, "gz", gives
// archives.
StorageKind classify(std::string_view extension) {
    if (extension.empty()) return StorageKind::other;
    const auto& table = byExtension();
    auto found = table.find(lowerCased(extension));
    return found == table.end() ? StorageKind::other : found->second;
}

// Keys match by exact name and case: "Pods" is found, "pods" is not.
const std::unordered_map<std::string, std::string>& artifactFolders() {
    static const std::unordered_map<std::string, std::string> table{
        {"node_modules", "npm/yarn/pnpm dependencies; `npm install` restores them."},
        {".build", "SwiftPM build output; rebuilt on the next `swift build`."},
        {"target", "Rust/Maven build output; rebuilt on the next build."},
        {".next", "Next.js build cache; rebuilt on the next build."},
        {"dist", "Build output; rebuilt by the project's build script."},
        {".venv", "Python virtual environment; recreate it from your requirements file."},
        {"venv", "Python virtual environment; recreate it from your requirements file."},
        {"__pycache__", "Python bytecode cache; recreated automatically."},
        {".gradle", "Gradle project cache; rebuilt on the next build."},
        {"Pods", "CocoaPods dependencies; `pod install` restores them."},
        {".turbo", "Turborepo cache; rebuilt on the next run."},
        {".parcel-cache", "Parcel cache; rebuilt on the next build."},
        {".nuxt", "Nuxt build cache; rebuilt on the next build."},
        {".dart_tool", "Dart/Flutter tool cache; rebuilt on the next run."},
        {"DerivedData", "Xcode build intermediates; rebuilt on the next build."},
    };
    return table;
}

bool isBundleExtension(std::string_view lowerCaseExtension) {
    // The input isn't lower-cased here, so "APP" gives false. An extension added here also needs a
    // row in byExtension, or classify calls the bundle other. Keep the array size equal to the
    // entries: a larger one leaves empty views at the end, and an empty extension would then
    // match.
    static constexpr std::array<std::string_view, 10> bundles{
        "app",       "photoslibrary", "fcpbundle",  "imovieproject", "logicx",
        "sparsebundle", "framework",  "xcarchive", "xcodeproj",     "xcworkspace"};
    for (auto bundle : bundles)
        if (bundle == lowerCaseExtension) return true;
    return false;
}

// Because whole paths are compared, a folder inside a listed one gets no answer of its own: with
// home "/home/u", "/home/u/.cache" gives caches but "/home/u/.cache/pip" gives nothing.
std::optional<StorageKind> directoryKind(std::string_view path, std::string_view home) {
    auto under = [&](std::initializer_list<std::string_view> suffixes) {
        // The size test makes home itself and shorter paths fail at once. Every suffix begins with
        // a slash, which keeps siblings out: with home "/home/u", "/home/u2/.cache" leaves
        // "2/.cache", which equals none.
        if (path.size() <= home.size() || path.substr(0, home.size()) != home) return false;
        std::string_view rest = path.substr(home.size());
        for (auto suffix : suffixes)
            if (rest == suffix) return true;
        return false;
    };
    auto oneOf = [&](std::initializer_list<std::string_view> absolutes) {
        for (auto absolute : absolutes)
            if (path == absolute) return true;
        return false;
    };

    if (under({"/.local/share/Trash"})) return StorageKind::trash;
    if (under({"/Library/Developer", "/Library/Containers/com.docker.docker", "/.docker", "/.orbstack",
               "/.colima", "/.gradle", "/.cargo", "/.rustup", "/.m2", "/.nvm", "/.pyenv", "/go",
               "/.ollama", "/.lmstudio", "/.bun", "/.vscode", "/.cursor", "/.swiftpm", "/.android"}) ||
        oneOf({"/opt/homebrew", "/usr/local", "/home/linuxbrew/.linuxbrew"}))
        return StorageKind::developer;
    if (under({"/Library/Caches", "/.cache", "/.npm", "/Library/pnpm", "/Library/Logs"}) ||
        oneOf({"/Library/Caches", "/private/var/folders", "/var/cache"}))
        return StorageKind::caches;
    if (under({"/Library", "/.local/share", "/.config"}) || oneOf({"/Library"})) return StorageKind::appData;
    if (under({"/Applications", "/.local/share/flatpak"}) ||
        oneOf({"/Applications", "/var/lib/flatpak", "/snap", "/opt"}))
        return StorageKind::applications;
    if (oneOf({"/System", "/usr", "/bin", "/sbin", "/private", "/cores", "/opt", "/lib", "/lib64", "/boot",
               "/etc", "/var"}))
        return StorageKind::system;
    // No forced kind; StorageScanner::scan hands the empty optional on to walk.
    return std::nullopt;
}

// "/a/Photos.app/" loses its slash and gives "app"; "x.tar.gz" gives "gz". The result keeps its
// case and is a view into path, so it must not outlive the text behind it.
std::string_view pathExtension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // Searching only the last component keeps a folder's dot from counting: "/v1.2/readme" gives
    // an empty view.
    auto slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

} // namespace StorageKinds
} // namespace quillmere
