/*
 * Turns the kernel's disk counters into entries and tells whole physical disks from the rest.
 * read() fetches the text and hands it to parse(), which drops malformed lines without failing the
 * others. isPhysicalDisk() works separately, from a name and sysfs.
 */
#include "Platform/Linux/DiskStats.h"

#include <algorithm>

#include <sys/stat.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"

namespace quillmere::DiskStats {

std::vector<DiskStatsEntry> parse(std::string_view text) {
    std::vector<DiskStatsEntry> out;
    TextLines::forEach(text, [&](std::string_view line) {
        // major minor name reads merged sectors ms writes merged sectors …
        auto f = TextLines::fields(line);
        // Field 9 is the last one used, so ten are needed: "8 0 sda 100 5 2048 30 50 2 4096" gives
        // 2048 sectors read and 4096 written.
        if (f.size() < 10) return;
        auto major = Text::parseUInt(f[0]);
        auto minor = Text::parseUInt(f[1]);
        auto read = Text::parseUInt(f[5]);
        auto written = Text::parseUInt(f[9]);
        if (!major || !minor || !read || !written) return;
        out.push_back(DiskStatsEntry{.major = static_cast<uint32_t>(*major),
                                     .minor = static_cast<uint32_t>(*minor),
                                     .name = std::string(f[2]),
                                     .sectorsRead = *read,
                                     .sectorsWritten = *written});
    });
    return out;
}

std::optional<std::vector<DiskStatsEntry>> read(const FsRoot& root) {
    auto text = FileRead::file(root.join("/proc/diskstats"), 4 << 20);
    if (!text) return std::nullopt;
    return parse(*text);
}

bool isPhysicalDisk(const std::string& name, const FsRoot& root) {
    if (name.empty() || name == "." || name == "..") return false;
    // sysfs spells a "/" in a device name ("cciss/c0d0") as "!".
    std::string sysName = name;
    std::replace(sysName.begin(), sysName.end(), '/', '!');
    struct stat st {};
    // lstat asks only whether the "device" entry exists, so a link there counts without its target
    // being reached.
    return ::lstat(root.join("/sys/block/" + sysName + "/device").c_str(), &st) == 0;
}

} // namespace quillmere::DiskStats
