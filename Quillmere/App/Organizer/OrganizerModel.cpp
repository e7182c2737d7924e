#include "App/Organizer/OrganizerModel.h"

#include <algorithm>
#include <utility>

#include <QDeadlineTimer>

#include "Organizer/FileOrganizer.h"
#include "Organizer/JournalledRun.h"
#include "Platform/Linux/ErrorText.h"
#include "Utilities/HomePath.h"

namespace quillmere {

struct OrganizerModel::Journal {
    std::string dataFolder;
    std::optional<OrganizerJournalStore> store;

    // Opened on first use, on the lane: making the data folder touches the disk.
    OrganizerJournalStore& get() {
        if (!store) store.emplace(OrganizerJournalStore::inDataFolder(dataFolder));
        return *store;
    }
};

namespace {

// What the banner says about the journal file after a run or an undo: a write that failed, and
// where a file that could not be read whole was kept before a fresh one replaced it.
std::optional<std::string> journalNote(const std::optional<std::string>& error,
                                       const std::optional<std::string>& setAside, const std::string& home) {
    std::optional<std::string> note = error;
    if (setAside) {
        const std::string kept = OrganizerJournalStore::keptAsideText(HomePath::abbreviated(*setAside, home));
        note = note ? *note + " " + kept : kept;
    }
    return note;
}

template <typename T, typename U>
bool assign(T& field, U&& value) {
    if (field == value) return false;
    field = std::forward<U>(value);
    return true;
}

// The runs whose folder isn't at its path now. Looked at on the journal lane, never the main
// thread: opening a folder on a network mount that stopped answering can hang.
std::map<UUID, RunFolder> waitingRuns(const std::vector<OrganizeJournal>& history) {
    std::map<UUID, RunFolder> waiting;
    for (const auto& journal : history)
        if (const RunFolder where = FileOrganizer::runFolder(journal); where != RunFolder::here)
            waiting.emplace(journal.id, where);
    return waiting;
}

// The journal's runs, newest first, and those of them that wait for their folder.
struct Listed {
    std::vector<OrganizeJournal> history;
    std::map<UUID, RunFolder> waiting;
};

Listed listed(std::vector<OrganizeJournal> history) {
    auto waiting = waitingRuns(history);
    return {.history = std::move(history), .waiting = std::move(waiting)};
}

} // namespace

OrganizerModel::OrganizerModel(Setup setup, QObject* parent)
    : QObject(parent), env_(std::move(setup.env)), minimumAge_(setup.minimumAge), clock_(std::move(setup.clock)),
      order_(setup.order ? std::move(setup.order) : [] { return TextOrder::Compare(TextOrder::standard); }),
      journal_(std::make_shared<Journal>(Journal{.dataFolder = std::move(setup.dataFolder), .store = {}})) {
    journalLane_.setMaxThreadCount(1);
    scans_.setMaxThreadCount(2);
    reload();
}

bool OrganizerModel::setHistory(std::vector<OrganizeJournal> history, std::map<UUID, RunFolder> waiting) {
    const bool changedHistory = assign(state_.history, std::move(history));
    return assign(state_.waiting, std::move(waiting)) || changedHistory;
}

void OrganizerModel::reload() {
    launch(journalLane_,
           [journal = journal_] {
               auto loaded = journal->get().examine();
               auto waiting = waitingRuns(loaded.journals);
               return std::make_pair(std::move(loaded), std::move(waiting));
           },
           [this](std::pair<OrganizerJournalStore::Loaded, std::map<UUID, RunFolder>> result) {
               auto& [loaded, waiting] = result;
               bool changedNow = setHistory(std::move(loaded.journals), std::move(waiting));
               if (loaded.damage && !state_.banner) {
                   state_.banner = Banner{.text = loaded.damage->text(env_.home), .isError = true};
                   changedNow = true;
               }
               if (changedNow) emit changed();
           });
}

OrganizerModel::~OrganizerModel() {
    // Results posted meanwhile die with this object.
    journalLane_.waitForDone();
    scans_.waitForDone();
}

bool OrganizerModel::settle(double timeout) {
    // A time below zero is no time, never the forever a negative QDeadlineTimer means.
    const QDeadlineTimer deadline(static_cast<qint64>(std::max(timeout, 0.0) * 1000));
    const bool journalled = journalLane_.waitForDone(static_cast<int>(deadline.remainingTime()));
    return scans_.waitForDone(static_cast<int>(deadline.remainingTime())) && journalled;
}

template <typename Work, typename Done>
void OrganizerModel::launch(QThreadPool& pool, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    pool.start([this, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<Result>(work());
        QMetaObject::invokeMethod(
            this, [done, result]() mutable { done(std::move(*result)); }, Qt::QueuedConnection);
    });
}

bool OrganizerModel::idle() const { return scans_.activeThreadCount() == 0 && journalLane_.activeThreadCount() == 0; }

void OrganizerModel::setPhase(Phase phase) {
    if (assign(state_.phase, phase)) emit changed();
}

void OrganizerModel::setExcluded(std::set<std::string> excluded) {
    if (assign(state_.excluded, std::move(excluded))) emit changed();
}

void OrganizerModel::setTicked(const std::string& source, bool ticked) {
    const bool changedNow = ticked ? state_.excluded.erase(source) > 0 : state_.excluded.insert(source).second;
    if (changedNow) emit changed();
}

void OrganizerModel::choose(const std::string& path, OrganizeGrouping grouping) {
    state_.folder = path;
    state_.plan.reset();
    state_.excluded.clear();
    state_.banner.reset();
    state_.run.reset();
    state_.phase = Phase::preview;
    // One change, told as the scan starts: a preview with neither a plan nor a scan going would
    // be a screen with nothing on it, and the page would drop the keyboard into it.
    scan(grouping);
}

void OrganizerModel::scan(OrganizeGrouping grouping) {
    if (!state_.folder) return;
    const uint64_t generation = ++scanGeneration_; // the scan before this one is now stale
    state_.scanning = true;
    emit changed();
    launch(
        scans_,
        [root = *state_.folder, grouping, minimumAge = minimumAge_, clock = clock_, order = order_, env = env_] {
            return FileOrganizer::plan(root, grouping, minimumAge, clock(), order(), env);
        },
        [this, generation, root = *state_.folder](OrganizePlan plan) {
            if (generation != scanGeneration_ || state_.folder != root) return;
            state_.plan = std::move(plan);
            state_.scanning = false;
            emit changed();
        });
}

void OrganizerModel::confirm(OrganizeGrouping) {
    // The plan is taken now: a scan that lands during the run changes neither what moves nor
    // what the run reports.
    auto chosenPlan = chosen();
    if (!chosenPlan || chosenPlan->moves.empty() || state_.running || state_.scanning) return;
    auto before = entries(*state_.plan, {});
    state_.running = true;
    emit changed();
    const double started = Monotonic::now();
    launch(
        journalLane_,
        [plan = *chosenPlan, journal = journal_, clock = clock_, env = env_] {
            auto& store = journal->get();
            auto organized = JournalledRun::organize(plan, clock(), store, env);
            return std::make_pair(std::move(organized), listed(store.load()));
        },
        [this, plan = *chosenPlan, before = std::move(before), started](
            std::pair<JournalledRun::Organized, Listed> result) {
            auto& [organized, runs] = result;
            setHistory(std::move(runs.history), std::move(runs.waiting));
            state_.running = false;
            // Another run is moving files in this folder: nothing happened, the plan stays.
            if (organized.refused) {
                state_.banner = Banner{.text = *organized.refused, .isError = true};
                emit changed();
                return;
            }
            std::vector<PlannedMove> executed;
            if (organized.outcome.journal) {
                std::set<std::string> moved;
                for (const auto& record : organized.outcome.journal->moves) moved.insert(record.source);
                for (const auto& move : plan.moves)
                    if (moved.contains(move.source)) executed.push_back(move);
            }
            state_.run = Run{.journal = organized.outcome.journal,
                       .before = before,
                       .executed = std::move(executed),
                       .failures = organized.outcome.failures,
                       .duration = Monotonic::now() - started};
            if (auto text = journalNote(organized.journalError, organized.setAside, env_.home))
                state_.banner = Banner{.text = std::move(*text), .isError = true};
            state_.phase = Phase::done;
            emit changed();
        });
}

void OrganizerModel::undo(const OrganizeJournal& journal, OrganizeGrouping grouping) {
    if (state_.running) return;
    state_.running = true;
    emit changed();
    launch(
        journalLane_,
        [journal, lane = journal_, env = env_] {
            auto& store = lane->get();
            auto undone = JournalledRun::undo(journal, store, env);
            return std::make_pair(std::move(undone), listed(store.load()));
        },
        [this, journal, grouping](std::pair<JournalledRun::Undone, Listed> result) {
            auto& [undone, runs] = result;
            setHistory(std::move(runs.history), std::move(runs.waiting));
            if (undone.refused) {
                state_.banner = Banner{.text = *undone.refused, .isError = true};
                state_.running = false;
                emit changed();
                return;
            }
            const bool away = undone.outcome.folderAway();
            std::string text = away ? awayText(journal.root, env_.home, undone.outcome.folder)
                                    : undoText(undone.outcome, journal.root, env_.home);
            bool isError = away || (!undone.outcome.failures.empty() && undone.outcome.restored == 0 &&
                                    undone.outcome.alreadyBack == 0);
            if (auto note = journalNote(undone.journalError, undone.setAside, env_.home)) {
                text += " " + *note;
                isError = true;
            }
            // The files are back; only the disk's word on them is missing.
            const bool isWarning = !isError && undone.outcome.syncError != 0;
            state_.banner = Banner{.text = std::move(text),
                                   .isError = isError,
                                   .isWarning = isWarning,
                                   .awayRun = away ? std::optional(journal.id) : std::nullopt};
            state_.running = false;
            // The ticks and the run belong to the folder on screen: they go only when the page
            // turns to the undone folder. Nothing changed on disk while the folder was away, so
            // the page stays as it was.
            if (!away && (state_.folder == journal.root || state_.phase == Phase::done)) {
                state_.run.reset();
                state_.excluded.clear();
                state_.folder = journal.root;
                state_.phase = Phase::preview;
                state_.plan.reset();
                emit changed();
                scan(grouping);
                return;
            }
            emit changed();
        });
}

void OrganizerModel::forget(const std::vector<OrganizeJournal>& runs) {
    if (state_.running || runs.empty()) return;
    state_.running = true;
    emit changed();
    launch(
        journalLane_,
        [runs, lane = journal_, env = env_] {
            auto& store = lane->get();
            std::vector<std::pair<OrganizeJournal, JournalledRun::Forgotten>> done;
            for (const auto& run : runs) done.emplace_back(run, JournalledRun::forget(run, store, env));
            return std::make_pair(std::move(done), listed(store.load()));
        },
        [this](std::pair<std::vector<std::pair<OrganizeJournal, JournalledRun::Forgotten>>, Listed> result) {
            auto& [done, runs] = result;
            setHistory(std::move(runs.history), std::move(runs.waiting));
            state_.running = false;
            std::vector<std::string> notes;
            bool failed = false;
            for (const auto& [run, forgotten] : done) {
                if (forgotten.folderBack)
                    notes.push_back(HomePath::abbreviated(run.root, env_.home) +
                                    " is back, so its run stays listed and can be undone.");
                if (auto note = journalNote(forgotten.journalError, forgotten.setAside, env_.home)) {
                    notes.push_back(std::move(*note));
                    failed = failed || forgotten.journalError.has_value();
                }
            }
            // The same folder told once, though several of its runs were kept.
            std::vector<std::string> told;
            for (auto& note : notes)
                if (std::find(told.begin(), told.end(), note) == told.end()) told.push_back(std::move(note));
            if (!told.empty()) {
                std::string text;
                for (const auto& note : told) text += (text.empty() ? "" : " ") + note;
                state_.banner = Banner{.text = std::move(text), .isError = failed};
            }
            emit changed();
        });
}

void OrganizerModel::reset() {
    ++scanGeneration_; // a scan in flight lands nowhere
    state_.scanning = false;
    state_.phase = Phase::idle;
    state_.folder.reset();
    state_.plan.reset();
    state_.run.reset();
    state_.banner.reset();
    state_.excluded.clear();
    emit changed();
}

std::string OrganizerModel::awayText(const std::string& root, const std::string& home, RunFolder where) {
    const std::string shown = HomePath::abbreviated(root, home);
    if (where == RunFolder::another)
        return "Nothing was moved back: " + shown +
               " is another folder now. The run stays listed and can be undone once its own folder is back.";
    // Nothing tells whether its own volume will ever be back: the user may have tidied away all it made.
    if (where == RunFolder::lookAlike)
        return "Nothing was moved back. " + shown +
               " doesn't look like the folder this run organized: none of the folders and files the run made are "
               "there, as on a copy of its volume. The run stays listed until it is undone on its own volume or "
               "forgotten.";
    return "Nothing was moved back: " + shown + " isn't there now. The run stays listed and can be undone once the "
           "folder is back.";
}

std::string OrganizerModel::undoText(const UndoOutcome& undone, const std::string& root, const std::string& home) {
    auto files = [](size_t n) { return std::to_string(n) + " file" + (n == 1 ? "" : "s"); };
    std::string text = "Restored " + files(static_cast<size_t>(undone.restored)) + " to " + HomePath::abbreviated(root, home);
    // The files are where they belong; the disk has yet to keep them there.
    if (undone.syncError != 0)
        text += ", but the disk reported an error while saving the moves (" + errorText(undone.syncError) +
                "), so the run stays listed. Undo it again once the disk works";
    text += ".";
    if (undone.alreadyBack > 0)
        text += " " + files(static_cast<size_t>(undone.alreadyBack)) +
                (undone.alreadyBack == 1 ? " was already back in its place." : " were already back in their places.");
    const auto& failures = undone.failures;
    if (!failures.empty()) {
        text += " " + std::to_string(failures.size()) + " left in place: ";
        for (size_t i = 0; i < failures.size() && i < 2; ++i) {
            if (i > 0) text += ", ";
            text += failures[i].name + " (" + failures[i].reason + ")";
        }
        text += ".";
    }
    if (!undone.retry.empty() && undone.syncError == 0)
        text += undone.retry.size() == 1 ? std::string(" The run stays listed for the file not back.")
                                          : " The run stays listed for the " + files(undone.retry.size()) + " not back.";
    return text;
}

} // namespace quillmere

#include "moc_OrganizerModel.cpp"
