#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quillmere::SetAside {

// Keeps a file we will not use under a free name beside it ("<path>.<suffix>", then
// "<path>.<suffix>-2"…) instead of writing over it; nothing is ever replaced. Gives the name it
// now has (absent when the file was gone already), or the errno that stopped the move.
std::variant<std::optional<std::string>, int> move(const std::string& path, std::string_view suffix);

} // namespace quillmere::SetAside
