/*
 * Reduces os-release text to a key/value map and takes the display name from it. prettyName calls
 * read, read hands the first file it can load to parse, and parse strips the quoting from each
 * value. No result is kept here between calls.
 */
#include "Platform/Linux/OSRelease.h"

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"

namespace quillmere::OSRelease {

namespace {

bool isKeyChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Removes shell quoting in one pass, with quote holding the open quote character or 0 outside
// quotes. Quoted and bare pieces join up, so a"b c"d gives ab cd.
std::optional<std::string> unquote(std::string_view raw) {
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else out.push_back(c);
        } else if (c == '\\' && i + 1 < raw.size()) {
            // Takes the next character as it is, so an escaped quote neither opens nor closes
            // anything. A backslash that ends the value is kept.
            out.push_back(raw[++i]);
        } else if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (quote == '"' && c == '"') {
            quote = 0;
        } else {
            out.push_back(c);
        }
    }
    if (quote != 0) return std::nullopt; // an unterminated quote
    return out;
}

} // namespace

std::map<std::string, std::string, std::less<>> parse(std::string_view text) {
    std::map<std::string, std::string, std::less<>> fields;
    TextLines::forEach(text, [&](std::string_view line) {
        line = Text::trim(line);
        auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == 0 || equals == std::string_view::npos) return;
        const auto key = line.substr(0, equals);
        for (char c : key)
            if (!isKeyChar(c)) return;
        // A repeated key takes its last well-formed value; an unterminated quote leaves an earlier
        // one in place.
        if (auto value = unquote(line.substr(equals + 1))) fields[std::string(key)] = std::move(*value);
    });
    return fields;
}

std::map<std::string, std::string, std::less<>> read(const FsRoot& root) {
    // The files are not merged: once the first can be read, the second is ignored, even if the
    // first lacks a key.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
        if (auto text = FileRead::file(root.join(path), 64 << 10)) return parse(*text);
    return {};
}

std::optional<std::string> prettyName(const FsRoot& root) {
    const auto fields = read(root);
    auto it = fields.find("PRETTY_NAME");
    if (it == fields.end() || Text::trim(it->second).empty()) return std::nullopt;
    return it->second;
}

} // namespace quillmere::OSRelease
