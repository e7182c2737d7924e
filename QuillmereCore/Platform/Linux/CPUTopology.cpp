/*
 * Turns sysfs processor lists and capacities into counts and tiers. Each list file goes through
 * readList, which caps parseList at the number of processors the kernel deems possible. The tiers
 * come from the hybrid folders when either exists, otherwise from comparing the capacities of the
 * single processors.
 */
#include "Platform/Linux/CPUTopology.h"

#include <algorithm>
#include <map>
#include <string>

#include <sys/stat.h>

#include "Platform/Linux/DirList.h"
#include "Platform/Linux/FileRead.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::CPUTopology {

namespace {

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The processors this kernel could ever bring online; no list may name more.
int64_t possibleCount(const FsRoot& root) {
    auto line = FileRead::firstLine(root.join("/sys/devices/system/cpu/possible"));
    auto list = line ? parseList(*line) : std::nullopt;
    // An unreadable, malformed or empty list falls back to kMaxCPU, so the cap is never zero and
    // cannot by itself reject every other list.
    return list && !list->empty() ? static_cast<int64_t>(list->size()) : kMaxCPU;
}

std::optional<std::vector<int64_t>> readList(const std::string& path, const FsRoot& root) {
    auto line = FileRead::firstLine(path);
    if (!line) return std::nullopt;
    return parseList(*line, possibleCount(root));
}

} // namespace

std::optional<std::vector<int64_t>> parseList(std::string_view text, int64_t possible) {
    std::vector<int64_t> out;
    int64_t named = 0;
    text = Text::trim(text);
    size_t pos = 0;
    // Blank text skips the loop and gives an empty list, not an absent one; onlineCount turns that
    // into absent itself.
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view range = Text::trim(text.substr(pos, comma - pos));
        pos = comma + 1;
        if (range.empty()) continue;
        size_t dash = range.find('-');
        auto first = Text::parseInt(range.substr(0, dash));
        auto last = dash == std::string_view::npos ? first : Text::parseInt(range.substr(dash + 1));
        // A bound outside any real machine would make us allocate without end.
        if (!first || !last || *first < 0 || *last < *first || *last >= kMaxCPU) return std::nullopt;
        // Counted before expanding, repeats included: with possible at 8, "0-7,0-7" reaches 16 and
        // is refused before the second range adds an entry.
        named += *last - *first + 1;
        if (named > possible) return std::nullopt;
        for (int64_t cpu = *first; cpu <= *last; ++cpu) out.push_back(cpu);
    }
    // Ranges may overlap or come out of order: "2-3,0-2" ends as 0, 1, 2, 3. Callers rely on this
    // when they take the size as a processor count.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::optional<int64_t> onlineCount(const FsRoot& root) {
    auto list = readList(root.join("/sys/devices/system/cpu/online"), root);
    if (!list || list->empty()) return std::nullopt;
    return static_cast<int64_t>(list->size());
}

std::optional<Tiers> tiers(const FsRoot& root) {
    const std::string core = root.join("/sys/devices/cpu_core");
    const std::string atom = root.join("/sys/devices/cpu_atom");
    if (isFolder(core) || isFolder(atom)) {
        // A hybrid part whose lists cannot be read reports no core of either kind.
        return Tiers{.performance = readList(core + "/cpus", root).value_or(std::vector<int64_t>{}),
                     .efficiency = readList(atom + "/cpus", root).value_or(std::vector<int64_t>{})};
    }

    const std::string cpuFolder = root.join("/sys/devices/system/cpu");
    std::map<int64_t, int64_t> capacity;
    for (const auto& [id, name] : DirList::indexed(cpuFolder, "cpu"))
        if (auto value = FileRead::integer(cpuFolder + "/" + name + "/cpu_capacity")) capacity[id] = *value;
    if (capacity.empty()) return std::nullopt;
    int64_t highest = 0;
    for (const auto& [id, value] : capacity) highest = std::max(highest, value);
    Tiers t;
    // Only the highest capacity counts as performance: 400, 800, 1024 on processors 0 to 2 gives
    // performance {2} and efficiency {0, 1}. The map iterates by id, so both lists come out
    // sorted, as parseList's do.
    for (const auto& [id, value] : capacity) (value == highest ? t.performance : t.efficiency).push_back(id);
    if (t.efficiency.empty()) return std::nullopt;
    return t;
}

} // namespace quillmere::CPUTopology
