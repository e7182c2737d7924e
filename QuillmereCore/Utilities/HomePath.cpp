#include "Utilities/HomePath.h"

namespace quillmere::HomePath {

std::string abbreviated(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (home.empty()) return std::string(path);
    if (path == home) return "~";
    // Home "/" would make every absolute path "~/…"; the root is nobody's home in that sense.
    if (home != "/" && path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/')
        return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

} // namespace quillmere::HomePath
