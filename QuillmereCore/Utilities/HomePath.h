#pragma once

#include <string>
#include <string_view>

namespace quillmere::HomePath {

// "~" for home itself, "~/rest" for a path below it; any other path (a sibling such as
// "/home/robin2", a relative path) unchanged.
std::string abbreviated(std::string_view path, std::string_view home);

} // namespace quillmere::HomePath
