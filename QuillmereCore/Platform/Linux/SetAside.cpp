/*
 * Tries numbered names in turn and lets the move itself refuse a taken one, so no earlier look can
 * go stale.
 */
#include "Platform/Linux/SetAside.h"

#include <cerrno>

#include <fcntl.h>

#include <fmt/format.h>

#include "Platform/Linux/SafeRename.h"

namespace quillmere::SetAside {

std::variant<std::optional<std::string>, int> move(const std::string& path, std::string_view suffix) {
    for (int n = 1; n <= 100; ++n) {
        std::string aside = n == 1 ? fmt::format("{}.{}", path, suffix) : fmt::format("{}.{}-{}", path, suffix, n);
        int error = SafeRename::move(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str());
        if (error == 0) return std::optional(aside);
        // A missing source counts as success without a name, not as an error.
        if (error == ENOENT) return std::optional<std::string>();
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

} // namespace quillmere::SetAside
