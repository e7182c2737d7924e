// Plans, organizes or undoes one folder with the organizer engine and prints the plan and the
// journal as JSON, for checks by hand.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Organizer/FileOrganizer.h"
#include "Organizer/JournalledRun.h"
#include "Organizer/OrganizerJSON.h"
#include "Organizer/OrganizerJournalStore.h"
#include "Organizer/OrganizerLocation.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/ErrorText.h"
#include "Storage/StorageCleaner.h"
#include "Utilities/TextNumbers.h"
#include "Utilities/Time.h"

using namespace quillmere;

namespace {

constexpr const char* kUsage =
    "usage: quillmere-organize plan|run|undo DIR [--month] [--min-age SECONDS] [--journal FILE] [--force]\n"
    "       quillmere-organize journals [--journal FILE]\n"
    "  plan      print what organizing DIR would move\n"
    "  run       organize DIR and keep the run's journal\n"
    "  undo      undo the newest journaled run of DIR\n"
    "  journals  print the journal file\n"
    "  --month   group by kind, then month\n"
    "  --force   organize even a folder the organizer's own rules reject (never one the\n"
    "            storage rules protect)\n";

// File names on Linux can hold bytes that are not valid UTF-8, on which dump() would throw by
// default. Replacing them keeps the output printable, but such a name then differs from the one on
// disk.
void print(const nlohmann::json& j) {
    std::puts(j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// Absent text is written as null, so the key is still there to be checked.
nlohmann::json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// Problems with the journal go to stderr as well: a run that cannot be undone must not pass
// unnoticed in a JSON document.
void tellAboutJournal(const std::optional<std::string>& error, const std::optional<std::string>& setAside) {
    if (setAside) std::fprintf(stderr, "quillmere-organize: %s\n", OrganizerJournalStore::keptAsideText(*setAside).c_str());
    if (error) std::fprintf(stderr, "quillmere-organize: %s\n", error->c_str());
}

// Makes a path absolute and strips trailing slashes: in /home/me, "Downloads/" becomes
// "/home/me/Downloads", while "/" stays as it is. It works on text alone and does not resolve
// "..", "." or symbolic links. Empty input stays empty, which main reports as a usage error.
std::string absoluteFolder(std::string path) {
    if (!path.empty() && path.front() != '/') {
        char buffer[4096];
        // If getcwd fails, the path stays relative.
        if (::getcwd(buffer, sizeof buffer)) path = std::string(buffer) + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

// Parses the options, then handles "journals", "undo" and finally "plan" and "run", which share
// the planning step. Usage errors return 64, a folder the rules refuse to have organized returns
// 2, and other failures return 1.
int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 64;
    }
    std::string_view command = args[0];
    std::string folder;
    std::string journalPath;
    OrganizeGrouping grouping = OrganizeGrouping::kind;
    double minimumAge = 30;
    bool force = false;
    for (size_t i = 1; i < args.size(); ++i) {
        // Options and the folder may come in any order after the command. An option that lacks its
        // value fails the `i + 1` test and falls through to the usage message, as does a second
        // folder.
        if (args[i] == "--month") grouping = OrganizeGrouping::kindAndMonth;
        else if (args[i] == "--force") force = true;
        else if (args[i] == "--journal" && i + 1 < args.size()) journalPath = std::string(args[++i]);
        else if (args[i] == "--min-age" && i + 1 < args.size()) {
            auto value = Text::parseDouble(args[++i]);
            if (!value || *value < 0) {
                std::fputs(kUsage, stderr);
                return 64;
            }
            minimumAge = *value;
        } else if (folder.empty() && !args[i].starts_with("--")) folder = absoluteFolder(std::string(args[i]));
        else {
            std::fputs(kUsage, stderr);
            return 64;
        }
    }

    const Env& env = Env::current();
    // Without --journal this is the store in the application's own data folder, so the tool then
    // reads and changes the same journals.
    OrganizerJournalStore store = journalPath.empty() ? OrganizerJournalStore::inDataFolder(env.appDataFolder())
                                                      : OrganizerJournalStore(journalPath);
    // Handled before the folder check because it needs no folder. Damage is reported beside the
    // journals that could still be read, and makes the exit code 1.
    if (command == "journals") {
        const auto loaded = store.examine();
        if (loaded.damage) std::fprintf(stderr, "quillmere-organize: %s\n", loaded.damage->text().c_str());
        print(nlohmann::json{{"path", store.path() ? nlohmann::json(*store.path()) : nlohmann::json(nullptr)},
                             {"journals", loaded.journals},
                             {"damage", loaded.damage ? nlohmann::json(loaded.damage->text()) : nlohmann::json(nullptr)}});
        return loaded.damage ? 1 : 0;
    }
    if (folder.empty() || (command != "plan" && command != "run" && command != "undo")) {
        std::fputs(kUsage, stderr);
        return 64;
    }

    if (command == "undo") {
        const auto loaded = store.examine();
        // Once a root matches, each path through the body returns, so at most one run is undone
        // per call. That it is the newest rests on examine() listing the newest first.
        for (const auto& journal : loaded.journals) {
            // The stored root gets the same treatment as the argument, so a trailing slash on
            // either side does not prevent a match.
            if (absoluteFolder(journal.root) != folder) continue;
            // Files the system refused to move back stay journalled, so a later undo can retry.
            const auto undone = JournalledRun::undo(journal, store, env);
            // A refused undo prints its reason alone, without the journal or an outcome.
            if (undone.refused) {
                std::fprintf(stderr, "quillmere-organize: %s\n", undone.refused->c_str());
                print(nlohmann::json{{"error", *undone.refused}});
                return 1;
            }
            if (undone.outcome.folder == RunFolder::gone)
                std::fprintf(stderr, "quillmere-organize: %s isn't there now; its run stays journaled.\n",
                             journal.root.c_str());
            if (undone.outcome.folder == RunFolder::another)
                std::fprintf(stderr, "quillmere-organize: %s is another folder now; its run stays journaled.\n",
                             journal.root.c_str());
            if (undone.outcome.folder == RunFolder::lookAlike)
                std::fprintf(stderr,
                             "quillmere-organize: %s doesn't look like the folder the run organized: none of the "
                             "folders and files it made are there, as on a copy of its volume. Nothing was moved "
                             "back; its run stays journaled.\n",
                             journal.root.c_str());
            if (undone.outcome.syncError != 0)
                std::fprintf(stderr,
                             "quillmere-organize: the disk reported an error while saving the moves back (%s); the "
                             "run stays journaled.\n",
                             errorText(undone.outcome.syncError).c_str());
            tellAboutJournal(undone.journalError, undone.setAside);
            print(nlohmann::json{{"journal", journal},
                                 {"undo", undone.outcome},
                                 {"journalError", optionalText(undone.journalError)},
                                 {"journalSetAside", optionalText(undone.setAside)}});
            // Success needs no failed files, no journal error and no sync error. The last counts
            // even when each file was moved back, because the moves may not have reached the disk.
            return undone.outcome.failures.empty() && !undone.journalError && undone.outcome.syncError == 0 ? 0 : 1;
        }
        // A journal that cannot be read is not the same as no run: its runs may be in it.
        if (loaded.damage) {
            // Reached only when no readable journal matched: a damaged file that still yields this
            // folder's run is undone above.
            const std::string text = loaded.damage->text();
            std::fprintf(stderr, "quillmere-organize: %s\n", text.c_str());
            print(nlohmann::json{{"error", text}, {"journalSetAside", optionalText(loaded.damage->keptAt)}});
            return 1;
        }
        print(nlohmann::json{{"error", "No journaled run of this folder."}});
        return 1;
    }

    // A folder that is not there would plan as empty, which reads as "nothing to organize".
    struct stat st {};
    // The chained conditional gives errno when stat fails, 0 for a directory and ENOTDIR for
    // anything else, and the branch runs on any nonzero value. A regular file is therefore
    // reported as not being a directory, while a symbolic link to a folder passes because stat
    // follows it.
    if (const int error = ::stat(folder.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR) {
        std::fprintf(stderr, "quillmere-organize: %s: %s\n", folder.c_str(), errorText(error).c_str());
        return 1;
    }

    // The storage rules' protected places are refused first and whatever --force says; the
    // organizer's own rules only without it.
    const auto kept = StorageCleaner::ProtectedAreas(env).reason(folder);
    const auto refusal = kept ? kept : OrganizerLocation::refusalReason(folder, env);
    nlohmann::json refusalJSON = refusal ? nlohmann::json(*refusal) : nlohmann::json(nullptr);
    // Planned even for a refused folder, so "plan" can show the refusal and the would-be moves
    // together. Only "run" acts on the refusal.
    OrganizePlan plan = FileOrganizer::plan(folder, grouping, minimumAge, Clock::now(), TextOrder::standard, env);
    // A folder that cannot be listed is never "nothing to organize".
    if (plan.unreadable) {
        std::fprintf(stderr, "quillmere-organize: Can't read %s: %s\n", folder.c_str(), plan.unreadable->c_str());
        print(nlohmann::json{{"refusal", refusalJSON}, {"plan", plan}});
        return 1;
    }
    if (command == "plan") {
        print(nlohmann::json{{"refusal", refusalJSON}, {"plan", plan}});
        return 0;
    }
    // With --force an organizer refusal is passed over, but a storage one still stops here.
    // `refusal` takes its value from `kept` whenever that is set, so reading its text below is
    // valid in both cases.
    if (kept || (refusal && !force)) {
        std::fprintf(stderr, "quillmere-organize: Can't organize %s: %s\n", folder.c_str(), refusal->c_str());
        print(nlohmann::json{{"refusal", refusalJSON}});
        return 2;
    }
    // Carries out the plan computed above instead of making a second one, so the plan in the
    // output is the one the run was given.
    const auto run = JournalledRun::organize(plan, Clock::now(), store, env);
    if (run.refused) {
        std::fprintf(stderr, "quillmere-organize: %s\n", run.refused->c_str());
        print(nlohmann::json{{"refusal", refusalJSON}, {"error", *run.refused}});
        return 1;
    }
    tellAboutJournal(run.journalError, run.setAside);
    print(nlohmann::json{{"refusal", refusalJSON},
                         {"plan", plan},
                         {"outcome", run.outcome},
                         {"journalFile", optionalText(store.path())},
                         {"journalError", optionalText(run.journalError)},
                         {"journalSetAside", optionalText(run.setAside)}});
    // A journal error gives 1 even if every file was moved, since the run may then not be open to
    // undo.
    return run.outcome.failures.empty() && !run.journalError ? 0 : 1;
}
