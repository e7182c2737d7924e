#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bytes as ASCII text and back, losslessly: letters, digits, "-", "_", ".", "~" and "/" stay,
// every other byte becomes "%XX" (upper-case hex). Paths in Trash info files and file names that
// are not UTF-8 are kept this way.
namespace quillmere::PercentEncoding {

std::string encode(std::string_view bytes);
// Absent when a "%" is not followed by two hex digits.
std::optional<std::string> decode(std::string_view text);

} // namespace quillmere::PercentEncoding
