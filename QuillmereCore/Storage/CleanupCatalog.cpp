/*
 * Defines the cleanup categories with their paths, wording and optional commands, and the lookups
 * over them. make() derives the rows from an Env, while all() keeps one catalog for the current
 * environment and category() searches it by id. Building the catalog does not touch the disk: a
 * command only carries a list of possible program paths, and resolved() tests them when it is
 * called. The enum texts double as parse keys, so the parse functions compare against toString and
 * need no second table.
 */
#include "Storage/CleanupCatalog.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

std::string_view toString(Safety safety) {
    // Without a default branch, compilers can warn when a new case has no text here.
    switch (safety) {
    case Safety::safe: return "Safe to remove";
    case Safety::caution: return "Review first";
    case Safety::unsafe: return "Use its own tool";
    }
    // Reached only by a value outside the enum, which gets the middle level's wording.
    return "Review first";
}

std::optional<Safety> safetyFromString(std::string_view text) {
    // A new level must be added to this list too, or its text would never parse. The match is
    // exact, so rewording a text in toString also changes what is accepted here.
    for (auto safety : {Safety::safe, Safety::caution, Safety::unsafe})
        if (toString(safety) == text) return safety;
    return std::nullopt;
}

std::string_view toString(CleanupCategory::Group group) {
    switch (group) {
    case CleanupCategory::Group::system: return "System Junk";
    case CleanupCategory::Group::developer: return "Developer";
    case CleanupCategory::Group::personal: return "Apps & Backups";
    }
    return "System Junk";
}

std::optional<CleanupCategory::Group> cleanupGroupFromString(std::string_view text) {
    // Goes through allCleanupGroups, so a group missing from that list cannot be parsed even if
    // toString knows it.
    for (auto group : allCleanupGroups)
        if (toString(group) == text) return group;
    return std::nullopt;
}

// Returns the first path that can be run, so the order of executables is the order of preference.
// Nothing is remembered between calls, so a tool installed later is found by the next one. An
// empty list gives an absent result.
std::optional<std::string> CleanupCommand::resolved() const {
    for (const auto& path : executables) {
        struct stat st {};
        // A relative path is refused because its meaning would depend on the working directory: a
        // PATH folder "bin" yields "bin/brew", which is skipped. stat follows links, so a link to
        // a program passes. The regular-file test is needed because a folder can also pass the
        // X_OK check.
        if (!path.empty() && path.front() == '/' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::nullopt;
}

bool CleanupCategory::needsPermission() const {
    // These ids must match the ones in make() letter for letter; renaming a row there without
    // changing this line would silently turn its answer to false.
    return id == "trash" || id == "mailcache" || id == "docker" || id == "iosbackups";
}

uint64_t CleanupScan::bytes() const {
    uint64_t sum = 0;
    // A scan with no entries sums to 0.
    for (const auto& entry : entries) sum += entry.bytes;
    return sum;
}

namespace CleanupCatalog {

// Depends only on the Env passed in, so another home or PATH can be tried without touching the
// shared catalog from all().
std::vector<CleanupCategory> make(const Env& env) {
    using Group = CleanupCategory::Group;
    using Mode = CleanupCategory::Mode;
    const std::string& home = env.home;
    // Tools that follow the XDG base folders keep their data under these.
    const std::string& data = env.dataHome;
    // The cache folder serves three rows: "caches" takes it as a whole, while "pkgcaches" and
    // "models" name folders inside it. A new source under this folder usually needs a matching
    // excluded prefix in "caches", or two categories would cover the same files.
    const std::string& cache = env.cacheHome;
    // For rows with a single location, which need no label; labelled() is for rows that have to
    // tell several locations apart.
    auto source = [](std::string path) { return CleanupSource{.path = std::move(path)}; };
    auto labelled = [](std::string label, std::string path) {
        return CleanupSource{.label = std::move(label), .path = std::move(path)};
    };
    // A tool is found where the user's PATH finds it, else where it installs itself off PATH.
    auto tool = [&env](const std::string& program, std::vector<std::string> offPath) {
        std::vector<std::string> candidates;
        // PATH folders come first and in their own order, so resolved() prefers the copy the
        // user's shell would find. Paths are added whether or not the file exists.
        for (const auto& folder : env.searchPath) candidates.push_back(folder + "/" + program);
        // An off-PATH location that PATH already covers is not added twice. With /usr/bin and
        // /usr/local/bin on PATH, both fixed docker paths are already present and the list stays
        // at two.
        for (auto& path : offPath)
            if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
                candidates.push_back(std::move(path));
        return candidates;
    };

    // The order here is the order of the catalog. Designated initializers must follow the order in
    // which the fields are declared, so a new field goes in its declared place in each row. Some
    // rows, such as "mailcache" and "derived", set no sources and so name no location to look in.
    // Command arguments are held as separate words, apart from the program path, and the detail
    // text repeats them for the reader; change both together.
    return {
        {.id = "trash",
         .name = "Trash",
         .symbol = "trash",
         .group = Group::system,
         .sources = {source(data + "/Trash/files")},
         .mode = Mode::children,
         .safety = Safety::caution,
         .explanation = "Items you already deleted. Emptying the Trash frees their space for good and can't be undone.",
         .isTrash = true},
        {.id = "caches",
         .name = "App Caches",
         .symbol = "clock.arrow.circlepath",
         .group = Group::system,
         .sources = {source(cache)},
         .mode = Mode::children,
         // Owned by the package-manager and model categories.
         .excludedPrefixes = {"pip", "yarn", "Homebrew", "huggingface"},
         .safety = Safety::safe,
         .explanation = "Temporary data apps rebuild when needed. Quit an app before clearing its cache; its first "
                        "launch afterwards may be a little slower."},
        {.id = "logs",
         .name = "Logs & Crash Reports",
         .symbol = "doc.plaintext",
         .group = Group::system,
         .sources = {source(data + "/xorg")},
         .mode = Mode::children,
         .safety = Safety::safe,
         .explanation = "Diagnostic logs and crash reports. Apps write new ones as needed."},
        {.id = "mailcache",
         .name = "Mail Downloads",
         .symbol = "envelope",
         .group = Group::system,
         .mode = Mode::children,
         .safety = Safety::safe,
         .explanation = "Copies of attachments you opened from Mail. The originals stay in your mailbox."},
        {.id = "derived",
         .name = "Xcode DerivedData",
         .symbol = "hammer",
         .group = Group::developer,
         .mode = Mode::children,
         .safety = Safety::safe,
         .explanation = "Build intermediates. Xcode recreates them on the next build; that first build is slower."},
        {.id = "devicesupport",
         .name = "iOS Device Support",
         .symbol = "iphone",
         .group = Group::developer,
         .mode = Mode::children,
         .safety = Safety::safe,
         .explanation = "Debug symbols copied from devices. Xcode copies them again the next time that device "
                        "connects."},
        {.id = "simcaches",
         .name = "Simulator Caches",
         .symbol = "iphone.gen3",
         .group = Group::developer,
         .mode = Mode::children,
         .safety = Safety::safe,
         .explanation = "Caches the iOS Simulator rebuilds on launch."},
        {.id = "simulators",
         .name = "Simulator Devices",
         .symbol = "iphone.gen3.radiowaves.left.and.right",
         .group = Group::developer,
         .mode = Mode::children,
         .safety = Safety::unsafe,
         .explanation = "Simulator devices and their data. Delete them in Xcode's Devices window or remove unusable "
                        "ones with the command below.",
         // The tool does not exist on Linux: no candidates, so it never resolves.
         .command = CleanupCommand{.title = "Remove Unavailable Simulators",
                                   .executables = {},
                                   .arguments = {"simctl", "delete", "unavailable"},
                                   .detail = "Runs `xcrun simctl delete unavailable`, which deletes simulators whose "
                                             "runtime is no longer installed."}},
        {.id = "archives",
         .name = "Xcode Archives",
         .symbol = "archivebox",
         .group = Group::developer,
         .mode = Mode::children,
         .safety = Safety::caution,
         .explanation = "App archives from distribution builds. Keep any whose dSYMs you still need for crash "
                        "reports."},
        {.id = "pkgcaches",
         .name = "Package Manager Caches",
         .symbol = "shippingbox.circle",
         .group = Group::developer,
         .sources = {labelled("npm cache", home + "/.npm"), labelled("pnpm store", data + "/pnpm/store"),
                     labelled("Yarn cache", cache + "/yarn"), labelled("pip cache (.cache)", cache + "/pip"),
                     labelled("Homebrew downloads", cache + "/Homebrew"),
                     labelled("Gradle caches", home + "/.gradle/caches"),
                     labelled("Cargo registry", home + "/.cargo/registry"),
                     labelled("Go module cache", home + "/go/pkg/mod/cache"),
                     labelled("Bun cache", home + "/.bun/install/cache")},
         .mode = Mode::whole,
         .safety = Safety::safe,
         .explanation = "Downloaded packages kept for faster installs. Package managers download them again when "
                        "needed.",
         .command = CleanupCommand{.title = "Run brew cleanup",
                                   .executables = tool("brew", {"/home/linuxbrew/.linuxbrew/bin/brew", home + "/.linuxbrew/bin/brew"}),
                                   .arguments = {"cleanup", "-s"},
                                   .detail = "Runs `brew cleanup -s`, removing old Homebrew versions and cached "
                                             "downloads."}},
        {.id = "docker",
         .name = "Docker & Containers",
         .symbol = "shippingbox",
         .group = Group::developer,
         .sources = {labelled("Docker data", data + "/docker"), labelled("Podman", data + "/containers"),
                     labelled("Colima", home + "/.colima")},
         .mode = Mode::whole,
         .safety = Safety::unsafe,
         .explanation = "The container VM disk. Deleting it destroys every image, container and volume, so clean it "
                        "through Docker instead.",
         .command = CleanupCommand{.title = "Run docker system prune",
                                   .executables = tool("docker", {"/usr/bin/docker", "/usr/local/bin/docker"}),
                                   .arguments = {"system", "prune", "-f"},
                                   .detail = "Runs `docker system prune -f`: removes stopped containers, unused "
                                             "networks, dangling images and build cache. Volumes are kept."}},
        {.id = "models",
         .name = "Local AI Models",
         .symbol = "brain",
         .group = Group::developer,
         .sources = {labelled("Ollama models", home + "/.ollama/models"),
                     labelled("Hugging Face models", cache + "/huggingface/hub"),
                     labelled("LM Studio models", home + "/.lmstudio/models")},
         .mode = Mode::whole,
         .safety = Safety::caution,
         .explanation = "Downloaded model weights. Remove models from their own app (for example `ollama rm`) so its "
                        "index stays consistent."},
        {.id = "iosbackups",
         .name = "iPhone & iPad Backups",
         .symbol = "iphone.and.arrow.forward",
         .group = Group::personal,
         .mode = Mode::children,
         .safety = Safety::caution,
         .explanation = "Local device backups from Finder. Delete the ones for devices you no longer own; each is a "
                        "full copy of that device."},
        {.id = "iosupdates",
         .name = "iOS Software Updates",
         .symbol = "arrow.down.app",
         .group = Group::personal,
         .mode = Mode::whole,
         .safety = Safety::safe,
         .explanation = "Downloaded iOS and iPadOS firmware files (.ipsw). Finder downloads them again when needed."},
    };
}

const std::vector<CleanupCategory>& all() {
    // Built on the first call, and the language lets only one thread do it. Later changes to the
    // environment are not picked up, and the reference stays valid until the program ends.
    static const std::vector<CleanupCategory> catalog = make(Env::current());
    return catalog;
}

// Looks in the shared catalog, so the first use may also build it.
std::optional<CleanupCategory> category(std::string_view id) { return category(id, all()); }

std::optional<CleanupCategory> category(std::string_view id, const std::vector<CleanupCategory>& catalog) {
    // Ids are compared exactly and the first match wins, so a duplicate id would hide the later
    // row. The row is returned as a copy, which stays usable after the given catalog is gone.
    for (const auto& row : catalog)
        if (row.id == id) return row;
    // An unknown id is an ordinary outcome, reported as absent.
    return std::nullopt;
}

} // namespace CleanupCatalog
} // namespace quillmere
