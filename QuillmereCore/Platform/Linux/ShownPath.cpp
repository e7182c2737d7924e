#include "Platform/Linux/ShownPath.h"

#include <optional>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "Platform/Linux/UniqueFd.h"
#include "Utilities/UTF8.h"

namespace quillmere::ShownPath {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The text without its replacement characters: toolkits differ in how many they put for one bad
// sequence, never in the text around them.
std::string withoutReplacements(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, kReplacement.size()) == kReplacement) {
            i += kReplacement.size();
            continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

// The one entry of the open folder that a shown name stands for, if exactly one does.
std::optional<std::string> entryShownAs(int folder, std::string_view shown) {
    const UniqueDir dir = UniqueDir::adopt(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return std::nullopt;
    const std::string wanted = withoutReplacements(shown);
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (UTF8::isValid(name)) continue; // its own text would have come back whole
        if (withoutReplacements(UTF8::repaired(name)) != wanted) continue;
        if (found) return std::nullopt;
        found = std::string(name);
    }
    return found;
}

} // namespace

std::string recover(const std::string& shown) {
    struct stat st {};
    if (shown.empty() || shown.front() != '/' || ::lstat(shown.c_str(), &st) == 0 ||
        shown.find(kReplacement) == std::string::npos)
        return shown;
    std::string path;
    UniqueFd at(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    size_t start = 1;
    while (at && start <= shown.size()) {
        size_t end = shown.find('/', start);
        if (end == std::string::npos) end = shown.size();
        std::string name = shown.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        if (::fstatat(at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (name.find(kReplacement) == std::string::npos) return shown;
            auto real = entryShownAs(at.get(), name);
            if (!real) return shown;
            name = std::move(*real);
        }
        path += "/" + name;
        if (start <= shown.size()) at = UniqueFd(::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return at || start > shown.size() ? path : shown;
}

} // namespace quillmere::ShownPath
