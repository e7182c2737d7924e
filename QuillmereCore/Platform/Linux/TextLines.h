#pragma once

#include <string_view>
#include <vector>

namespace quillmere::TextLines {

// Steps through the lines of text, without their newlines; a last line without one counts.
//   std::string_view line;
//   for (TextLines::Cursor lines(text); lines.next(line);) { ... }
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        size_t nl = text_.find('\n', pos_);
        if (nl == std::string_view::npos) nl = text_.size();
        line = text_.substr(pos_, nl - pos_);
        pos_ = nl + 1;
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// Calls fn(line) for every line of text.
template <typename Fn>
void forEach(std::string_view text, Fn&& fn) {
    std::string_view line;
    for (Cursor lines(text); lines.next(line);) fn(line);
}

// The blank-separated fields of one line (spaces and tabs).
inline std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace quillmere::TextLines
