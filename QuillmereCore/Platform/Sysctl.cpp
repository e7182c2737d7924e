#include "Platform/Sysctl.h"

#include "Platform/Linux/FileRead.h"

namespace quillmere::Sysctl {

std::optional<Date> bootTime(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/stat"), 1 << 20);
    if (!text) return std::nullopt;
    std::string_view view(*text);
    for (size_t pos = 0; pos < view.size();) {
        size_t nl = view.find('\n', pos);
        std::string_view line = view.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (line.starts_with("btime ")) {
            auto seconds = Text::parseInt(line.substr(6));
            if (!seconds) return std::nullopt;
            return static_cast<Date>(*seconds);
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return std::nullopt;
}

} // namespace quillmere::Sysctl
