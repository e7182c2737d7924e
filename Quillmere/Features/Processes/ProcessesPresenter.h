#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Models/SystemSnapshot.h"

// The processes page without widgets: the subtitle, the filtered rows and the line under the
// table for the selected process.
namespace quillmere::ProcessesPresenter {

inline constexpr std::string_view kFilterPlaceholder = "Filter by name or pid";
inline constexpr std::string_view kHint = "Select a process to reveal or stop it.";
inline constexpr std::string_view kReveal = "Reveal";
inline constexpr std::string_view kQuit = "Quit\u2026";
inline constexpr std::string_view kForceQuit = "Force Quit\u2026";

enum Column { name, pid, cpu, memory, user, app, columnCount };
std::string_view header(int column);
// Fixed widths; the name's is its least, and the application takes what is left.
int width(int column);

// The toolkit's locale-aware, case-insensitive containment, handed in.
using Contains = std::function<bool(const std::string& text, const std::string& part)>;
// The name of an application key that is not in the snapshot.
using AppName = std::function<std::string(const std::string& key)>;

// "412 processes · 37 owned by other users (limited metrics)": the snapshot's counts, whatever
// the filter. Owners are counted by uid; "(limited metrics)" only where some of those processes
// keep their disk I/O to themselves, and the user's own such processes (pid 1 in a container)
// are named apart.
std::string subtitle(const SystemSnapshot& snapshot);

// Empty keeps everything; else the name contains the text, or the pid's decimal text is it.
bool matches(const ProcessSnapshot& process, const std::string& search, const Contains& contains);

struct Row {
    int32_t pid = 0;
    std::string name;
    std::string pidText;
    std::string cpu;
    std::string memory; // "*" after a resident size
    std::string user;
    std::string app;
    double cpuValue = 0;
    uint64_t memoryValue = 0;
    bool operator==(const Row&) const = default;
};

// The rows of the processes the filter keeps, in the snapshot's order.
std::vector<Row> rows(const SystemSnapshot& snapshot, const std::string& search, const Contains& contains,
                      const AppName& missingAppName);

// The line under the table while the selected process is listed.
struct Selection {
    int32_t pid = 0;
    std::string text; // "name — pid 123 · /usr/bin/name"
    std::optional<std::string> path;
    bool canReveal = false;
    bool canQuit = false;
    bool operator==(const Selection&) const = default;
};

// Absent when nothing is selected or the filter hides it: the hint shows instead.
std::optional<Selection> selection(const SystemSnapshot& snapshot, const std::string& search,
                                   std::optional<int32_t> selected, const Contains& contains);

} // namespace quillmere::ProcessesPresenter
