#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include "App/Organizer/OrganizerState.h"
#include "Organizer/OrganizerJournalStore.h"
#include "Organizer/OrganizerRecords.h"
#include "Platform/Linux/Env.h"
#include "Utilities/TextOrder.h"
#include "Utilities/Time.h"

namespace quillmere {

// The organizer's state and operations, on the main thread: the chosen folder, its plan, the
// moves the user unticked, the scan and the run in progress, the banner, the last run and the
// runs that can be undone. A journal file that cannot be read is told in the banner, not shown
// as no runs. Owned by AppModel, so a run outlives the page that started it.
// Planning runs on one worker, organizing, undoing and the journal file on another (one task at a
// time, so the journal is never written twice at once); results come back queued. A scan result
// that is no longer wanted (a newer scan, a reset, another folder) is dropped. Every change is
// announced by changed().
class OrganizerModel final : public QObject {
    Q_OBJECT
public:
    using Phase = OrganizerPhase;
    using Banner = OrganizerBanner;
    using Run = OrganizerRun;

    struct Setup {
        Env env;                // the user's folders: home for "~", and the places never organized
        std::string dataFolder; // where the journal file lives; empty: journals in memory only
        double minimumAge = 30; // seconds a file must have been left alone to move
        std::function<Date()> clock = Clock::now; // called on the workers
        // The name order of the plans; made once per scan, on the scanning thread.
        std::function<TextOrder::Compare()> order;
    };

    explicit OrganizerModel(Setup setup, QObject* parent = nullptr);
    // Waits for a run or undo in progress: files are never left half-moved by a quit.
    ~OrganizerModel() override;
    // Waits at most `timeout` seconds for the work started to end; whether it did.
    bool settle(double timeout);
    OrganizerModel(const OrganizerModel&) = delete;
    OrganizerModel& operator=(const OrganizerModel&) = delete;

    const OrganizerState& state() const { return state_; }
    Phase phase() const { return state_.phase; }
    void setPhase(Phase phase);
    const std::optional<std::string>& folder() const { return state_.folder; }
    const std::optional<OrganizePlan>& plan() const { return state_.plan; }
    const std::set<std::string>& excluded() const { return state_.excluded; }
    void setExcluded(std::set<std::string> excluded);
    void setTicked(const std::string& source, bool ticked);
    bool scanning() const { return state_.scanning; }
    bool running() const { return state_.running; }
    const std::optional<Banner>& banner() const { return state_.banner; }
    const std::optional<Run>& run() const { return state_.run; }
    // Newest first.
    const std::vector<OrganizeJournal>& history() const { return state_.history; }
    // The runs whose folder isn't at its path, as last looked: gone, another folder there, or one
    // that only looks like it.
    const std::map<UUID, RunFolder>& waiting() const { return state_.waiting; }
    std::optional<OrganizePlan> chosen() const { return state_.chosen(); }
    const std::string& home() const { return env_.home; }
    const Env& env() const { return env_; }

    void choose(const std::string& path, OrganizeGrouping grouping);
    void scan(OrganizeGrouping grouping);
    void confirm(OrganizeGrouping grouping);
    void undo(const OrganizeJournal& journal, OrganizeGrouping grouping);
    // Lets go of runs that wait for their folder: their journals go, their files stay where the
    // runs put them. A run whose folder is back by then stays, to be undone.
    void forget(const std::vector<OrganizeJournal>& runs);
    void reset();
    // Reads the journal again and looks whether each run's folder is there (a volume plugged in
    // or out, a folder deleted since).
    void reload();

    // The undo banner's sentences: what this undo moved back (its syncError: the disk failed to
    // keep the moves), what was back in its place already, what was left in place and stays listed.
    static std::string undoText(const UndoOutcome& undone, const std::string& root, const std::string& home);
    // The banner's sentence when the run's folder isn't at its path, or only looks like it.
    static std::string awayText(const std::string& root, const std::string& home, RunFolder where = RunFolder::gone);

    // Whether no worker is busy; for checks that must see every result land.
    bool idle() const;

signals:
    void changed();

private:
    template <typename Work, typename Done>
    void launch(QThreadPool& pool, Work work, Done done);
    // The history and its waiting runs; true when either changed.
    bool setHistory(std::vector<OrganizeJournal> history, std::map<UUID, RunFolder> waiting);

    const Env env_;
    const double minimumAge_;
    const std::function<Date()> clock_;
    const std::function<TextOrder::Compare()> order_;
    struct Journal; // the journal file, opened and reached only on the journal lane's one thread
    const std::shared_ptr<Journal> journal_;

    OrganizerState state_;
    uint64_t scanGeneration_ = 0; // only the newest scan may land

    // Declared last, so the destructor's waits run before the state above goes.
    QThreadPool scans_;
    QThreadPool journalLane_;
};

} // namespace quillmere
