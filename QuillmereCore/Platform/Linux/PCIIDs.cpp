/*
 * Finds device names with one forward scan of the pci.ids text, where a vendor's devices follow
 * it, indented by one tab. name() puts a mutex-guarded cache, shared by the whole process, in
 * front of reading and scanning the file.
 */
#include "Platform/Linux/PCIIDs.h"

#include <map>
#include <mutex>
#include <tuple>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/Hex.h"

namespace quillmere::PCIIDs {

namespace {

// "1002  Advanced Micro…" → id and name; absent unless four hex digits and two spaces lead.
std::optional<std::pair<uint16_t, std::string_view>> entry(std::string_view line) {
    // Four digits, two spaces and at least one character of name make 7; checking the size first
    // also keeps substr within the line.
    if (line.size() < 7 || line.substr(4, 2) != "  ") return std::nullopt;
    const auto id = Hex::parseWhole<uint16_t>(line.substr(0, 4));
    if (!id) return std::nullopt;
    return std::pair{*id, line.substr(6)};
}

} // namespace

std::optional<std::string> lookup(std::string_view text, uint16_t vendor, uint16_t device) {
    std::optional<std::string_view> vendorName;
    std::string_view line;
    for (TextLines::Cursor lines(text); lines.next(line);) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (!vendorName) {
            // Until the vendor is found, indented lines belong to some other vendor.
            if (line.front() == '\t') continue;
            if (auto e = entry(line); e && e->first == vendor) vendorName = e->second;
            continue;
        }
        if (line.front() != '\t') return std::nullopt; // the next vendor: the device is not listed
        if (line.size() > 1 && line[1] == '\t') continue; // subsystem lines
        // Dropping the tab leaves the same layout as a vendor line, so entry() serves both.
        if (auto e = entry(line.substr(1)); e && e->first == device)
            return std::string(*vendorName) + " " + std::string(e->second);
    }
    return std::nullopt;
}

std::optional<std::string> name(uint16_t vendor, uint16_t device, const FsRoot& root) {
    static std::mutex lock; // guards cache
    static std::map<std::tuple<std::string, uint16_t, uint16_t>, std::optional<std::string>> cache;
    const std::string path = root.join("/usr/share/misc/pci.ids");
    // Held through the read and scan too, so callers asking at once wait for the cached answer
    // instead of loading the file again.
    std::lock_guard guard(lock);
    // The path is part of the key, so different roots never share answers.
    auto key = std::tuple{path, vendor, device};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto text = FileRead::file(path, 16 << 20);
    auto found = text ? lookup(*text, vendor, device) : std::nullopt;
    // A file that could not be read is stored as absent too, and is not tried again for this key.
    cache.emplace(std::move(key), found);
    return found;
}

} // namespace quillmere::PCIIDs
