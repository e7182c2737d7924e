/*
 * Finds the .desktop file for an entry id, an executable or a cgroup path. The lookups go through
 * current(), which builds the index on first use; after that, refresh() picks up changes on disk.
 * update() compares folder modification times, scans the folders that changed, merges old and new
 * scans and swaps the result in under lock_. The constructor puts folders_ in order of precedence,
 * and scans and stamps are matched to it by position.
 */
#include "Platform/Linux/DesktopEntries.h"

#include <algorithm>
#include <filesystem>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/TextLines.h"
#include "Utilities/Hex.h"
#include "Utilities/PathComponents.h"
#include "Utilities/TextNumbers.h"

namespace quillmere {

namespace {

// String values escape \s \n \t \r and \\.
std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        // An unknown escape keeps its backslash, so the \" of a quoted Exec word is still there
        // for execProgram() to handle.
        default: out.push_back('\\'); out.push_back(value[i]); break;
        }
    }
    return out;
}

bool parseBool(std::string_view value) { return value == "true"; }

// A launcher or an interpreter runs many applications, so its path says nothing about one.
bool isLauncher(std::string_view program) {
    std::string_view name = lastComponent(program);
    // Python is matched by prefix to cover versioned names such as "python3.12"; the other names
    // must match whole.
    return name == "env" || name == "sh" || name == "bash" || name == "flatpak" || name.starts_with("python") ||
           name == "perl" || name == "ruby" || name == "node" || name == "java";
}

// Resolving symlinks gives one program the same index key whichever name an entry uses. A path
// that cannot be resolved is returned as written.
std::string canonical(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

// The executable a program word names: absolute as written, else the first match on the search path.
std::optional<std::string> resolveProgram(const std::string& program, const std::vector<std::string>& searchPath) {
    if (program.empty()) return std::nullopt;
    if (program.front() == '/') return canonical(program);
    // A relative path with a slash has no known starting folder, and the search path applies to
    // bare names.
    if (program.find('/') != std::string::npos) return std::nullopt;
    for (const auto& folder : searchPath) {
        std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return canonical(candidate);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> DesktopEntry::localizedName(std::string_view locale) const {
    std::string_view lang = locale;
    // "de_AT.UTF-8" is cut to "de_AT", then "de_AT" and "de" are looked up in turn, and last the
    // plain name stored under the empty key.
    if (auto cut = lang.find_first_of(".@"); cut != std::string_view::npos) lang = lang.substr(0, cut);
    if (!lang.empty() && lang != "C" && lang != "POSIX") {
        if (auto it = names.find(std::string(lang)); it != names.end()) return it->second;
        if (auto underscore = lang.find('_'); underscore != std::string_view::npos)
            if (auto it = names.find(std::string(lang.substr(0, underscore))); it != names.end()) return it->second;
    }
    if (auto it = names.find(""); it != names.end()) return it->second;
    return std::nullopt;
}

namespace DesktopEntryFile {

std::optional<DesktopEntry> parse(std::string_view text) {
    DesktopEntry entry;
    bool found = false;
    bool inGroup = false;
    std::string_view raw;
    for (TextLines::Cursor lines(text); lines.next(raw);) {
        std::string_view line = Text::trim(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Other groups, such as desktop actions, have their own Name and Exec, which would
            // overwrite the entry's if they were read.
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = Text::trim(line.substr(0, eq));
        std::string_view value = Text::trim(line.substr(eq + 1));
        // The plain name goes under the empty key. For "Name[de]", 8 characters long, substr(5, 2)
        // leaves "de". A repeated key keeps its last value.
        if (key == "Name") entry.names[""] = unescapeValue(value);
        else if (key.starts_with("Name[") && key.ends_with("]"))
            entry.names[std::string(key.substr(5, key.size() - 6))] = unescapeValue(value);
        else if (key == "TryExec") entry.tryExec = unescapeValue(value);
        else if (key == "Exec") entry.exec = unescapeValue(value);
        else if (key == "Icon") entry.icon = unescapeValue(value);
        else if (key == "Hidden") entry.hidden = parseBool(value);
        else if (key == "NoDisplay") entry.noDisplay = parseBool(value);
    }
    if (!found) return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> read(const std::string& path) {
    auto text = FileRead::file(path, 1 << 20);
    if (!text) return std::nullopt;
    return parse(*text);
}

std::string idForPath(std::string_view path) {
    std::string_view rest;
    // The 14 characters of "/applications/" are skipped, so
    // "/usr/share/applications/kde/foo.desktop" leaves "kde/foo.desktop" and ends as "kde-foo".
    if (auto at = path.rfind("/applications/"); at != std::string_view::npos) rest = path.substr(at + 14);
    else rest = lastComponent(path);
    std::string id(rest);
    // The dot must come after the last slash, or a dot in a subfolder's name would cut the id
    // short.
    if (auto dot = id.rfind('.'); dot != std::string::npos && dot > 0 && id.find('/', dot) == std::string::npos)
        id.resize(dot);
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

// Returns the first word alone; arguments and field codes such as %U come after it and are not
// looked at.
std::optional<std::string> execProgram(std::string_view exec) {
    size_t i = 0;
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    if (i == exec.size()) return std::nullopt;
    std::string word;
    if (exec[i] == '"') {
        // Blanks belong to a quoted word, and a backslash is dropped in favour of the character
        // after it. Without a closing quote the word runs to the end of the text.
        for (++i; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            word.push_back(exec[i]);
        }
    } else {
        while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') word.push_back(exec[i++]);
    }
    if (word.empty()) return std::nullopt;
    return word;
}

} // namespace DesktopEntryFile

DesktopEntries::DesktopEntries(const Env& env, const FsRoot& root) : searchPath_(env.searchPath) {
    auto add = [&](std::string folder) {
        // A folder that is already listed keeps its first, stronger position and is not scanned
        // twice.
        if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) folders_.push_back(std::move(folder));
    };
    // The user's own folder comes first so that its entries win over system ones; merge() depends
    // on this order.
    add(env.dataHome + "/applications");
    for (const auto& dir : env.dataDirs) add(dir + "/applications");
    // Flatpak and snapd add these to XDG_DATA_DIRS at login; a program started otherwise still finds them.
    add(env.dataHome + "/flatpak/exports/share/applications");
    add(root.join("/var/lib/flatpak/exports/share/applications"));
    add(root.join("/var/lib/snapd/desktop/applications"));
}

std::vector<int64_t> DesktopEntries::folderStamps() const {
    std::vector<int64_t> stamps;
    stamps.reserve(folders_.size());
    for (const auto& folder : folders_) {
        struct stat st {};
        // A folder that cannot be examined gets -1, so its stamp changes once it appears and
        // update() then scans it.
        stamps.push_back(::stat(folder.c_str(), &st) == 0
                             ? static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec
                             : -1);
    }
    return stamps;
}

DesktopEntries::FolderScan DesktopEntries::scan(const std::string& folder) const {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    // With an error code, a missing folder ends the loop instead of throwing. The result is then
    // an empty list, not a null pointer, which update() would take for a folder not yet scanned.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const auto& p = it->path();
        if (p.extension() == ".desktop" && !it->is_directory(ec)) files.push_back(p.string());
    }
    // Directory order is not fixed. Sorting makes the winner the same each time when two files
    // share an id, as "kde/foo.desktop" and "kde-foo.desktop" do.
    std::sort(files.begin(), files.end());
    auto found = std::make_shared<std::vector<Found>>();
    found->reserve(files.size());
    for (auto& file : files) {
        // Braced initialisers are evaluated in order, so the id is made before file is moved from.
        Found item{.id = DesktopEntryFile::idForPath(file), .file = std::move(file)};
        auto entry = DesktopEntryFile::read(item.file);
        // A hidden or unreadable entry is still added below, without an executable, so that it
        // masks entries with its id in later folders.
        if (entry && !entry->hidden) {
            // TryExec is preferred, and Exec is used when it is absent. If TryExec names something
            // that cannot be found, Exec is not tried.
            std::optional<std::string> program = entry->tryExec;
            if (!program && entry->exec) program = DesktopEntryFile::execProgram(*entry->exec);
            if (program && !isLauncher(*program)) {
                auto executable = resolveProgram(*program, searchPath_);
                // The resolved path is tested again because a harmless-looking name may be a
                // symlink to an interpreter.
                if (executable && !isLauncher(*executable)) item.executable = std::move(executable);
            }
        }
        found->push_back(std::move(item));
    }
    return found;
}

std::shared_ptr<const DesktopEntries::Index> DesktopEntries::merge(const std::vector<FolderScan>& scans) {
    auto index = std::make_shared<Index>();
    for (const auto& scan : scans) {
        for (const auto& item : *scan) {
            // An entry of an earlier folder hides the one of the same id in a later folder.
            if (!index->byId.emplace(item.id, item.file).second) continue;
            // emplace keeps an existing key, so when several entries start one program, the
            // earliest folder wins, then the first file in sorted order.
            if (item.executable) index->byExecutable.emplace(*item.executable, item.file);
        }
    }
    return index;
}

void DesktopEntries::refresh() { update(); }

void DesktopEntries::update() const {
    // The stamps must be taken before scanning. A change during the scan then leaves an outdated
    // stamp behind, and the next call scans that folder again.
    auto stamps = folderStamps();
    std::vector<FolderScan> scans;
    std::vector<int64_t> previous;
    {
        std::lock_guard guard(lock_);
        if (index_ && stamps == stamps_) return;
        scans = scans_;
        previous = stamps_;
    }
    // Scan outside the lock, and only the folders that changed: lookups meanwhile keep using the
    // previous index.
    scans.resize(folders_.size());
    // On the first run there are no scans or stamps, so each folder is read. Later, if one stamp
    // of five differs, one folder is read and four scans are reused.
    for (size_t i = 0; i < folders_.size(); ++i)
        if (!scans[i] || i >= previous.size() || previous[i] != stamps[i]) scans[i] = scan(folders_[i]);
    // The merge needs the unchanged scans too, since a new entry in one folder can hide, or a
    // removed one uncover, an entry elsewhere.
    auto fresh = merge(scans);
    std::lock_guard guard(lock_);
    // The three are replaced under one lock so that index, scans and stamps belong together. A
    // lookup still using the former index keeps it alive through its shared pointer.
    index_ = std::move(fresh);
    scans_ = std::move(scans);
    stamps_ = std::move(stamps);
}

std::shared_ptr<const DesktopEntries::Index> DesktopEntries::current() const {
    {
        std::lock_guard guard(lock_);
        if (index_) return index_;
    }
    // update() takes lock_ itself, so the guard above must be gone by now. Two threads may both
    // build an index here; the one that finishes last is kept.
    update();
    std::lock_guard guard(lock_);
    return index_;
}

std::optional<std::string> DesktopEntries::pathForId(std::string_view id) const {
    auto index = current();
    if (auto it = index->byId.find(std::string(id)); it != index->byId.end()) return it->second;
    return std::nullopt;
}

std::optional<std::string> DesktopEntries::pathForExecutable(std::string_view executable) const {
    auto index = current();
    // The match is exact and the keys were resolved through symlinks where possible, so the caller
    // should pass a resolved path as well.
    if (auto it = index->byExecutable.find(std::string(executable)); it != index->byExecutable.end())
        return it->second;
    return std::nullopt;
}

std::optional<std::string> DesktopEntries::pathForCgroup(std::string_view cgroupPath) const {
    auto index = current();
    // Innermost first: a terminal's tab scope sits inside the terminal's own app slice.
    std::string_view rest = cgroupPath;
    while (!rest.empty()) {
        auto slash = rest.rfind('/');
        std::string_view component = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
        // The ids are tried in the order given, and an outer component is considered only when
        // none of them is known. An empty component, as after a trailing slash, gives no ids.
        for (const auto& id : idsForUnit(component))
            if (auto it = index->byId.find(id); it != index->byId.end()) return it->second;
        if (slash == std::string_view::npos) break;
        rest = rest.substr(0, slash);
    }
    return std::nullopt;
}

std::vector<std::string> DesktopEntries::idsForUnit(std::string_view unit) {
    std::vector<std::string> ids;
    if (unit.starts_with("snap.")) {
        // snap.<snap>.<app>-<uuid>.scope → "<snap>_<app>"
        std::string_view rest = unit.substr(5);
        for (std::string_view suffix : {".scope", ".service"})
            if (rest.ends_with(suffix)) rest.remove_suffix(suffix.size());
        // "snap.firefox.firefox-1a2b.scope" has become "firefox.firefox-1a2b"; it splits at the
        // first dot, loses "-1a2b" and gives "firefox_firefox". An empty snap or app name gives no
        // id.
        auto dot = rest.find('.');
        if (dot == std::string_view::npos || dot == 0) return ids;
        std::string_view snap = rest.substr(0, dot);
        std::string_view app = rest.substr(dot + 1);
        if (auto dash = app.find('-'); dash != std::string_view::npos) app = app.substr(0, dash);
        if (app.empty()) return ids;
        ids.push_back(std::string(snap) + "_" + std::string(app));
        return ids;
    }
    if (!unit.starts_with("app-")) return ids;
    std::string_view rest = unit.substr(4);
    // app[-<launcher>]-<id>-<random>.scope, app[-<launcher>]-<id>[@<random>].service, app-<id>.slice
    if (rest.ends_with(".scope")) {
        rest.remove_suffix(6);
        // The last dash starts the random part: "gnome-org.gnome.Terminal-4021" becomes
        // "gnome-org.gnome.Terminal".
        if (auto dash = rest.rfind('-'); dash != std::string_view::npos) rest = rest.substr(0, dash);
    } else if (rest.ends_with(".service")) {
        rest.remove_suffix(8);
        if (auto at = rest.find('@'); at != std::string_view::npos) rest = rest.substr(0, at);
    } else if (rest.ends_with(".slice")) {
        rest.remove_suffix(6);
    } else {
        return ids;
    }
    if (rest.empty()) return ids;
    // systemd writes bytes outside its unit-name alphabet as \xNN, so the id's own dashes are
    // escaped and the first raw "-" ends a launcher's name.
    ids.push_back(Hex::unescapeBackslashX(rest));
    // Whether a launcher is present cannot be told, so both readings are offered:
    // "gnome-org.gnome.Terminal" first, then "org.gnome.Terminal". The dash is sought in the
    // escaped text, because after unescaping an id's own dashes would look the same.
    if (auto dash = rest.find('-'); dash != std::string_view::npos && dash + 1 < rest.size())
        ids.push_back(Hex::unescapeBackslashX(rest.substr(dash + 1)));
    return ids;
}

} // namespace quillmere
