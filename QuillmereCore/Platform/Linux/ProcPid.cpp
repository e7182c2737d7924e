/*
 * Parsers for the text of a process's files under /proc, along with helpers for its state letter
 * and link targets. They work only on the text passed in and share no state, so they can be called
 * in any order. parseStat and parseIO give nothing at all when a required figure is missing, while
 * parseStatus leaves just that field unset.
 */
#include "Platform/Linux/ProcPid.h"

#include <array>

#include "Platform/Linux/TextLines.h"
#include "Utilities/TextNumbers.h"

namespace quillmere::ProcPid {

namespace {

// The key has to begin the line and should include its colon; everything after it goes to
// parseUInt, leading blanks included.
std::optional<uint64_t> valueAfter(std::string_view line, std::string_view key) {
    if (!line.starts_with(key)) return std::nullopt;
    return Text::parseUInt(line.substr(key.size()));
}

} // namespace

// Splits around the name first: "7 (a) b) S 1" has its last ")" at index 7, so the name is "a) b"
// and the state is S.
std::optional<Stat> parseStat(std::string_view text) {
    // The name may hold ")" itself, so fields start after the last one.
    size_t open = text.find('(');
    size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;

    // Fields 3 to 24 after the name; index 0 is field 3. The last two may be missing.
    std::array<std::string_view, 22> fields{};
    size_t count = 0;
    size_t pos = close + 1;
    while (count < fields.size()) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n')) ++pos;
        if (pos >= text.size()) break;
        size_t end = pos;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        fields[count++] = text.substr(pos, end - pos);
        pos = end;
    }
    // At least 20 fields must be there, which reaches field 22, the start time. The one-character
    // check on the state also makes its [0] below valid.
    if (count < fields.size() - 2 || fields[0].size() != 1) return std::nullopt;

    // Takes the field numbers of the proc manual page, so field(22) is index 19. Fields 11 and 13,
    // the fault counts of waited-for children, are passed over.
    auto field = [&](int number) { return fields[static_cast<size_t>(number - 3)]; };
    auto ppid = Text::parseInt(field(4));
    auto flags = Text::parseUInt(field(9));
    auto minflt = Text::parseUInt(field(10));
    auto majflt = Text::parseUInt(field(12));
    auto utime = Text::parseUInt(field(14));
    auto stime = Text::parseUInt(field(15));
    auto threads = Text::parseInt(field(20));
    auto start = Text::parseUInt(field(22));
    if (!ppid || !flags || !minflt || !majflt || !utime || !stime || !threads || !start) return std::nullopt;

    return Stat{.comm = std::string(text.substr(open + 1, close - open - 1)),
                .state = field(3)[0],
                .ppid = static_cast<int32_t>(*ppid),
                .flags = static_cast<uint32_t>(*flags),
                .minflt = *minflt,
                .majflt = *majflt,
                .utime = *utime,
                .stime = *stime,
                .threads = *threads,
                .startTicks = *start,
                .vsize = Text::parseUInt(field(23)).value_or(0),
                .rss = Text::parseUInt(field(24)).value_or(0)};
}

Status parseStatus(std::string_view text) {
    // Read on every tick for every process: go straight to the three lines of some fifty.
    auto lineValue = [text](std::string_view key) -> std::optional<uint64_t> {
        size_t at = 0;
        while (true) {
            at = text.find(key, at);
            if (at == std::string_view::npos) return std::nullopt;
            // Only a match at the start of a line counts; one inside another line's value is
            // stepped over. On a last line without a newline, find gives npos and substr stops at
            // the end of the text.
            if (at == 0 || text[at - 1] == '\n') return valueAfter(text.substr(at, text.find('\n', at) - at), key);
            ++at;
        }
    };
    Status status;
    if (auto uid = lineValue("Uid:")) status.uid = static_cast<uint32_t>(*uid);
    status.rssAnonKB = lineValue("RssAnon:");
    status.rssShmemKB = lineValue("RssShmem:");
    return status;
}

std::optional<IO> parseIO(std::string_view text) {
    std::optional<uint64_t> read, written;
    TextLines::forEach(text, [&](std::string_view line) {
        // Matching from the start of the line keeps "cancelled_write_bytes:" from being taken for
        // "write_bytes:".
        if (auto v = valueAfter(line, "read_bytes:")) read = v;
        else if (auto w = valueAfter(line, "write_bytes:")) written = w;
    });
    if (!read || !written) return std::nullopt;
    return IO{.readBytes = *read, .writeBytes = *written};
}

std::vector<std::string> splitCmdline(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    // Drops only the last argument's terminator, so trailing empty arguments survive: "a", NUL,
    // NUL gives "a" and an empty string.
    if (text.back() == '\0') text.remove_suffix(1);
    size_t pos = 0;
    while (true) {
        size_t nul = text.find('\0', pos);
        if (nul == std::string_view::npos) {
            out.emplace_back(text.substr(pos));
            break;
        }
        out.emplace_back(text.substr(pos, nul - pos));
        pos = nul + 1;
    }
    return out;
}

// Prefers the unified hierarchy's line, "0::/a" giving "/a", and otherwise uses the path in
// systemd's named v1 hierarchy.
std::optional<std::string> cgroupPath(std::string_view text) {
    std::optional<std::string> unified, systemd;
    TextLines::forEach(text, [&](std::string_view line) {
        if (line.starts_with("0::")) unified = std::string(line.substr(3));
        else if (auto at = line.find(":name=systemd:"); at != std::string_view::npos)
            systemd = std::string(line.substr(at + 14));
    });
    // On a hybrid system the unified line can be a bare "/" while systemd keeps its units in v1.
    if (unified && (*unified != "/" || !systemd)) return unified;
    return systemd;
}

// Folds the kernel's state letters into fewer codes: sleeping, uninterruptible and idle all become
// 3, and an unknown letter becomes 0.
uint32_t statusCode(char state) {
    switch (state) {
    case 'R': return 2;
    case 'S': case 'D': case 'I': case 'W': case 'P': return 3;
    case 'T': case 't': return 4;
    case 'Z': case 'X': case 'x': return 5;
    default: return 0;
    }
}

namespace {
// The kernel appends this to a /proc link's target once the file has been unlinked.
constexpr std::string_view kDeleted = " (deleted)";
}

std::string stripDeleted(std::string path) {
    if (std::string_view(path).ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
}

// The prefix test still recognises a memfd after stripDeleted has removed the suffix.
bool namesNoFile(std::string_view link) { return link.ends_with(kDeleted) || link.starts_with("/memfd:"); }

} // namespace quillmere::ProcPid
