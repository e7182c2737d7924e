#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <sys/stat.h>

#include <QCoreApplication>

#include "App/Organizer/OrganizerModel.h"
#include "Organizer/OrganizerJournalStore.h"
#include "support/EventLoop.h"
#include "support/TempDir.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

// Holds scans at their start until released, so a test can act while one is in flight.
class ScanGate {
public:
    void close() {
        std::lock_guard lock(m_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard lock(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_);
        ++waiting_;
        cv_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    int waiting() {
        std::lock_guard lock(m_);
        return waiting_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = true;
    int waiting_ = 0;
};

struct Fixture {
    TempDir home;
    std::shared_ptr<ScanGate> gate = std::make_shared<ScanGate>();
    std::unique_ptr<OrganizerModel> model;

    explicit Fixture(double minimumAge = 0) { model = make(minimumAge); }

    std::unique_ptr<OrganizerModel> make(double minimumAge = 0) {
        auto m = std::make_unique<OrganizerModel>(OrganizerModel::Setup{
            .env = Env::make(home.path()),
            .dataFolder = home / ".local/share/Quillmere",
            .minimumAge = minimumAge,
            .clock = Clock::now,
            .order = [gate = gate] {
                gate->wait();
                return TextOrder::Compare(TextOrder::standard);
            }});
        settle(*m);
        return m;
    }

    static void settle(OrganizerModel& m) {
        ASSERT_TRUE(waitUntilSettled([&] { return m.idle(); }));
    }
    void settle() { settle(*model); }

    void planned(const std::string& folder, OrganizeGrouping grouping = OrganizeGrouping::kind) {
        model->choose(folder, grouping);
        settle();
        ASSERT_TRUE(model->plan());
    }
};

// Every item below `root`, with its type, size and modification time, and each file's content.
std::map<std::string, std::string> inventory(const std::string& root) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        std::ostringstream line;
        line << (S_ISDIR(st.st_mode) ? 'd' : S_ISLNK(st.st_mode) ? 'l' : 'f') << ' ' << st.st_size << ' '
             << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
        if (S_ISREG(st.st_mode)) {
            std::ifstream in(it->path(), std::ios::binary);
            line << ' ' << std::string(std::istreambuf_iterator<char>(in), {});
        }
        out[fs::relative(it->path(), root).string()] = line.str();
    }
    return out;
}

} // namespace

TEST(OrganizerModel, TheLatestChoiceWinsOverAScanStillRunning) {
    Fixture f;
    const std::string a = f.home.mkdir("A");
    const std::string b = f.home.mkdir("B");
    f.home.write("A/a.pdf", "a");
    f.home.write("B/b.png", "b");

    f.gate->close();
    f.model->choose(a, OrganizeGrouping::kind);
    f.model->choose(b, OrganizeGrouping::kind);
    ASSERT_TRUE(waitFor([&] { return f.gate->waiting() == 2; }));
    EXPECT_FALSE(f.model->plan());
    f.gate->open();
    f.settle();
    ASSERT_TRUE(f.model->plan());
    EXPECT_EQ(f.model->plan()->root, b);
    EXPECT_FALSE(f.model->scanning());
    EXPECT_EQ(f.model->phase(), OrganizerPhase::preview);
}

TEST(OrganizerModel, AGroupingChangeMidScanKeepsTheUnticksAndTheNewestPlan) {
    Fixture f;
    const std::string dir = f.home.mkdir("Downloads");
    f.home.write("Downloads/a.pdf", "a");
    f.home.write("Downloads/b.png", "b");
    f.planned(dir);
    f.model->setTicked(dir + "/a.pdf", false);

    f.gate->close();
    f.model->scan(OrganizeGrouping::kindAndMonth);
    ASSERT_TRUE(waitFor([&] { return f.gate->waiting() >= 1; }));
    f.model->scan(OrganizeGrouping::kind);
    EXPECT_EQ(f.model->plan()->grouping, OrganizeGrouping::kind); // the old plan stays meanwhile
    f.gate->open();
    f.settle();
    EXPECT_EQ(f.model->plan()->grouping, OrganizeGrouping::kind);
    EXPECT_EQ(f.model->excluded(), std::set<std::string>{dir + "/a.pdf"});
    EXPECT_EQ(f.model->chosen()->moves.size(), 1u);
}

TEST(OrganizerModel, ResetDuringAScanReturnsToIdleForGood) {
    Fixture f;
    const std::string dir = f.home.mkdir("Downloads");
    f.home.write("Downloads/a.pdf", "a");
    f.gate->close();
    f.model->choose(dir, OrganizeGrouping::kind);
    ASSERT_TRUE(waitFor([&] { return f.gate->waiting() == 1; }));
    f.model->reset();
    f.gate->open();
    f.settle();
    EXPECT_EQ(f.model->phase(), OrganizerPhase::idle);
    EXPECT_FALSE(f.model->plan());
    EXPECT_FALSE(f.model->folder());
    EXPECT_FALSE(f.model->scanning());
}

TEST(OrganizerModel, ConfirmDoesNothingWithEveryMoveUntickedOrWhileAScanRuns) {
    Fixture f;
    const std::string dir = f.home.mkdir("Downloads");
    f.home.write("Downloads/a.pdf", "a");
    f.planned(dir);
    f.model->setPhase(OrganizerPhase::review);

    f.model->setTicked(dir + "/a.pdf", false);
    f.model->confirm(OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(f.model->phase(), OrganizerPhase::review);
    EXPECT_FALSE(f.model->running());

    f.model->setTicked(dir + "/a.pdf", true);
    f.gate->close();
    f.model->scan(OrganizeGrouping::kindAndMonth);
    f.model->confirm(OrganizeGrouping::kind);
    EXPECT_FALSE(f.model->running());
    f.gate->open();
    f.settle();
    EXPECT_EQ(f.model->phase(), OrganizerPhase::review);
    EXPECT_TRUE(fs::exists(dir + "/a.pdf"));
}

TEST(OrganizerModel, ARunWithOneFailedMoveReportsItAndJournalsTheRest) {
    Fixture f;
    const std::string dir = f.home.mkdir("Downloads");
    f.home.write("Downloads/a.pdf", "a");
    f.home.write("Downloads/b.pdf", "b");
    f.home.write("Downloads/c.png", "c");
    f.home.write("Downloads/keep.png", "k");
    f.home.mkdir("Downloads/Folder");
    f.planned(dir);
    f.model->setTicked(dir + "/keep.png", false);
    // Something takes b's destination after planning: the move must not replace it.
    f.home.write("Downloads/Documents/b.pdf", "someone else's");
    f.model->setPhase(OrganizerPhase::review);
    f.model->confirm(OrganizeGrouping::kind);
    EXPECT_TRUE(f.model->running());
    f.settle();

    EXPECT_EQ(f.model->phase(), OrganizerPhase::done);
    EXPECT_FALSE(f.model->running());
    EXPECT_FALSE(f.model->banner());
    const auto& run = *f.model->run();
    ASSERT_TRUE(run.journal);
    std::vector<std::string> executed;
    for (const auto& m : run.executed) executed.push_back(m.name());
    EXPECT_EQ(executed, (std::vector<std::string>{"a.pdf", "c.png"}));
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_EQ(run.failures[0].name, "b.pdf");
    EXPECT_EQ(run.before.size(), 5u); // the whole plan, the unticked move and the folder included
    for (const auto& e : run.before) EXPECT_FALSE(e.note && *e.note == OrganizerEntry::kUnchecked);
    std::ifstream kept(dir + "/Documents/b.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
    ASSERT_FALSE(f.model->history().empty());
    EXPECT_EQ(f.model->history().front().id, run.journal->id);
    EXPECT_EQ(f.model->history().front().moves.size(), 2u);
    EXPECT_TRUE(f.model->excluded().contains(dir + "/keep.png")); // kept until the next choice
}

TEST(OrganizerModel, OrganizeThenUndoLeavesTheFolderExactlyAsItWas) {
    Fixture f;
    const std::string dir = f.home.mkdir("Downloads");
    f.home.write("Downloads/Report 2.pdf", "r2");
    f.home.write("Downloads/report 10.pdf", "r10");
    f.home.write("Downloads/photo.jpg", "jpg");
    f.home.write("Downloads/song.mp3", "mp3");
    f.home.write("Downloads/unknown.qqq", "?");
    f.home.mkdir("Downloads/Projects");
    fs::create_symlink(dir + "/photo.jpg", dir + "/link.jpg");
    const auto before = inventory(dir);

    f.planned(dir);
    f.model->setPhase(OrganizerPhase::review);
    f.model->confirm(OrganizeGrouping::kind);
    f.settle();
    ASSERT_EQ(f.model->run()->executed.size(), 4u);
    ASSERT_EQ(f.model->history().size(), 1u);
    EXPECT_NE(inventory(dir), before);

    f.model->undo(*f.model->run()->journal, OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(inventory(dir), before);
    EXPECT_TRUE(f.model->history().empty());
    EXPECT_TRUE(OrganizerJournalStore::inDataFolder(f.home / ".local/share/Quillmere").load().empty());
    EXPECT_EQ(f.model->banner(), (OrganizerBanner{.text = "Restored 4 files to ~/Downloads.", .isError = false}));
    // From the done screen the page turns to the restored folder and reads it again.
    EXPECT_EQ(f.model->phase(), OrganizerPhase::preview);
    EXPECT_FALSE(f.model->run());
    ASSERT_TRUE(f.model->plan());
    EXPECT_EQ(f.model->plan()->moves.size(), 4u);
}

// Undo while the organized folder is renamed away: the run stays listed, whole, and the done
// screen stays; once the folder is back the same run restores every file.
TEST(OrganizerModel, UndoWhileTheFolderIsAwayKeepsTheRunListed) {
    Fixture f;
    const std::string dir = f.home.mkdir("Downloads");
    f.home.write("Downloads/a.pdf", "a");
    f.home.write("Downloads/b.png", "b");
    const auto before = inventory(dir);
    f.planned(dir);
    f.model->confirm(OrganizeGrouping::kind);
    f.settle();
    // The file keeps whole seconds: the run as listed is the one read back.
    const std::vector<OrganizeJournal> listed = f.model->history();
    ASSERT_EQ(listed.size(), 1u);
    ASSERT_EQ(listed[0].moves, f.model->run()->journal->moves);
    const OrganizeJournal journal = listed[0];

    fs::rename(dir, f.home / "Sorted");
    f.model->undo(journal, OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(f.model->banner(),
              (OrganizerBanner{.text = "Nothing was moved back: ~/Downloads isn't there now. The run stays listed and "
                                       "can be undone once the folder is back.",
                               .isError = true,
                               .awayRun = journal.id}));
    EXPECT_EQ(f.model->history(), listed);
    EXPECT_EQ(f.make()->history(), listed) << "kept in the file too";
    EXPECT_EQ(f.model->phase(), OrganizerPhase::done);
    EXPECT_TRUE(f.model->run());
    EXPECT_FALSE(fs::exists(dir));

    fs::rename(f.home / "Sorted", dir);
    f.model->undo(f.model->history().front(), OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(f.model->banner()->text, "Restored 2 files to ~/Downloads.");
    EXPECT_TRUE(f.model->history().empty());
    EXPECT_EQ(inventory(dir), before);
}

// Organize A, then B, then B goes away: B's run waits for its folder and never blocks undoing A.
// The newest run whose folder is there is A's; once B is back, its run is undone too.
TEST(OrganizerModel, ARunWhoseFolderIsAwayNeverBlocksTheOthers) {
    Fixture f;
    const std::string a = f.home.mkdir("A");
    const std::string b = f.home.mkdir("B");
    for (const std::string folder : {"A", "B"})
        for (const std::string name : {"x.pdf", "y.png"}) f.home.write(folder + "/" + name, name);
    const auto before = inventory(a);
    for (const auto& dir : {a, b}) {
        f.planned(dir);
        f.model->confirm(OrganizeGrouping::kind);
        f.settle();
    }
    ASSERT_EQ(f.model->history().size(), 2u);
    const OrganizeJournal runB = f.model->history()[0];
    const OrganizeJournal runA = f.model->history()[1];
    EXPECT_EQ(f.model->state().newestUndoable(), &f.model->history()[0]);
    f.model->reset();
    fs::rename(b, f.home / "B elsewhere");

    // This model last looked while B was there: the undo it offers finds B away, and from then on
    // B's run waits.
    f.model->undo(*f.model->state().newestUndoable(), OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(f.model->banner()->awayRun, runB.id);
    EXPECT_EQ(f.model->waiting(), (std::map<UUID, RunFolder>{{runB.id, RunFolder::gone}}));
    ASSERT_TRUE(f.model->state().newestUndoable());
    EXPECT_EQ(f.model->state().newestUndoable()->id, runA.id);

    f.model->undo(*f.model->state().newestUndoable(), OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(f.model->banner(), (OrganizerBanner{.text = "Restored 2 files to ~/A.", .isError = false}));
    EXPECT_EQ(f.model->history(), std::vector<OrganizeJournal>{runB});
    EXPECT_FALSE(f.model->state().newestUndoable());
    EXPECT_EQ(inventory(a), before);
    // A model made now (the program started again) knows from the start.
    EXPECT_EQ(f.make()->waiting(), (std::map<UUID, RunFolder>{{runB.id, RunFolder::gone}}));

    fs::rename(f.home / "B elsewhere", b);
    f.model->reload();
    f.settle();
    EXPECT_TRUE(f.model->waiting().empty());
    f.model->undo(*f.model->state().newestUndoable(), OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(f.model->banner()->text, "Restored 2 files to ~/B.");
    EXPECT_TRUE(f.model->history().empty());
}

// A run whose folder is gone for good is let go from the idle screen: its journal goes from the
// file, the other runs stay, and its files stay where it put them. One whose folder came back
// meanwhile stays, and the banner says why.
TEST(OrganizerModel, ARunWaitingForItsFolderCanBeForgotten) {
    Fixture f;
    for (const std::string folder : {"A", "B"}) {
        f.home.write(folder + "/x.pdf", "x");
        f.planned(f.home / folder);
        f.model->confirm(OrganizeGrouping::kind);
        f.settle();
    }
    f.model->reset();
    const OrganizeJournal runB = f.model->history()[0];
    const OrganizeJournal runA = f.model->history()[1];
    fs::rename(f.home / "A", f.home / "A elsewhere");
    fs::rename(f.home / "B", f.home / "B elsewhere");
    fs::create_directory(f.home / "B");
    f.model->reload();
    f.settle();
    EXPECT_EQ(f.model->waiting(),
              (std::map<UUID, RunFolder>{{runA.id, RunFolder::gone}, {runB.id, RunFolder::another}}));

    fs::rename(f.home / "A elsewhere", f.home / "A"); // back before the click lands
    f.model->forget({runB, runA});
    f.settle();
    EXPECT_EQ(f.model->history(), std::vector<OrganizeJournal>{runA});
    EXPECT_EQ(f.make()->history(), std::vector<OrganizeJournal>{runA}) << "in the file too";
    EXPECT_TRUE(f.model->waiting().empty());
    EXPECT_EQ(f.model->banner(),
              (OrganizerBanner{.text = "~/A is back, so its run stays listed and can be undone.", .isError = false}));
    EXPECT_TRUE(fs::exists(f.home / "B elsewhere/Documents/x.pdf"));
    EXPECT_EQ(f.model->phase(), OrganizerPhase::idle);
}

// A run that can't be let go names its folder as the page does, says why and what to do, and stays
// in the journal.
TEST(OrganizerModel, ARunThatCantBeForgottenSaysWhichAndStays) {
    Fixture f;
    f.home.write("B/x.pdf", "x");
    f.planned(f.home / "B");
    f.model->confirm(OrganizeGrouping::kind);
    f.settle();
    f.model->reset();
    const OrganizeJournal run = f.model->history().at(0);
    fs::rename(f.home / "B", f.home / "B elsewhere");
    // A file where the data folder was: the journal can be neither locked nor written.
    const std::string data = f.home / ".local/share/Quillmere";
    fs::rename(data, data + " kept");
    f.home.write(".local/share/Quillmere", "");

    f.model->forget({run});
    f.settle();
    EXPECT_EQ(f.model->banner(),
              (OrganizerBanner{.text = "The run in ~/B stays listed: the journal could not be written "
                                       "(~/.local/share/Quillmere/organizer-journal.json: Not a directory). Forget it "
                                       "again once the journal can be written.",
                               .isError = true}));
    fs::remove(data);
    fs::rename(data + " kept", data);
    EXPECT_EQ(f.make()->history(), std::vector<OrganizeJournal>{run});
}

TEST(OrganizerModel, UndoFromIdleOrAnotherFolderKeepsWhatIsOnScreen) {
    Fixture f;
    const std::string a = f.home.mkdir("A");
    const std::string b = f.home.mkdir("B");
    f.home.write("A/a.pdf", "a");
    f.home.write("B/b.pdf", "b");
    f.home.write("B/c.pdf", "c");
    f.planned(a);
    f.model->confirm(OrganizeGrouping::kind);
    f.settle();
    const OrganizeJournal ofA = *f.model->run()->journal;

    // A new model reads the journal, starts idle, and undoes without leaving idle.
    auto fresh = f.make();
    ASSERT_EQ(fresh->history().size(), 1u);
    fresh->undo(fresh->history().front(), OrganizeGrouping::kind);
    Fixture::settle(*fresh);
    EXPECT_EQ(fresh->phase(), OrganizerPhase::idle);
    EXPECT_FALSE(fresh->folder());
    EXPECT_FALSE(fresh->scanning());
    EXPECT_EQ(fresh->banner()->text, "Restored 1 file to ~/A.");
    EXPECT_TRUE(fs::exists(a + "/a.pdf"));

    // The preview of B keeps its ticks when another folder's run is undone. That run was undone
    // already, and its file has since been replaced by another of its name: nothing comes back.
    fs::rename(a + "/a.pdf", f.home / "a-kept.pdf");
    f.home.write("A/a.pdf", "a");
    f.planned(b);
    f.model->setTicked(b + "/c.pdf", false);
    f.model->undo(ofA, OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(f.model->folder(), b);
    EXPECT_EQ(f.model->phase(), OrganizerPhase::preview);
    EXPECT_EQ(f.model->excluded(), std::set<std::string>{b + "/c.pdf"});
    EXPECT_TRUE(f.model->banner()->isError);
    EXPECT_TRUE(f.model->banner()->text.starts_with("Restored 0 files to ~/A. 1 left in place: a.pdf ("))
        << f.model->banner()->text;

    // From B's done screen, undoing another run of A turns the page to A.
    f.planned(a);
    f.model->confirm(OrganizeGrouping::kind);
    f.settle();
    const OrganizeJournal again = *f.model->run()->journal;
    f.planned(b);
    f.model->confirm(OrganizeGrouping::kind);
    f.settle();
    ASSERT_EQ(f.model->phase(), OrganizerPhase::done);
    f.model->undo(again, OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(f.model->folder(), a);
    EXPECT_EQ(f.model->phase(), OrganizerPhase::preview);
    EXPECT_FALSE(f.model->run());
    EXPECT_TRUE(f.model->excluded().empty());
    EXPECT_EQ(f.model->plan()->root, a);
    // B's run stays undoable; so does A's first, still listed for the file it could not put back.
    ASSERT_EQ(f.model->history().size(), 2u);
    EXPECT_EQ(f.model->history().front().root, b);
    EXPECT_EQ(f.model->history().back().id, ofA.id);
    EXPECT_TRUE(f.model->history().back().partlyUndone);
}

TEST(OrganizerModel, AJournalThatCannotBeWrittenMovesNothingAndSaysSo) {
    Fixture f;
    const std::string dir = f.home.mkdir("Downloads");
    f.home.write("Downloads/a.pdf", "a");
    f.home.write("blocked", "a file where the data folder's parent should be");
    OrganizerModel model({.env = Env::make(f.home.path()), .dataFolder = f.home / "blocked/Quillmere", .minimumAge = 0});
    model.choose(dir, OrganizeGrouping::kind);
    Fixture::settle(model);
    model.confirm(OrganizeGrouping::kind);
    Fixture::settle(model);
    EXPECT_EQ(model.phase(), OrganizerPhase::done);
    EXPECT_TRUE(model.run()->executed.empty());
    EXPECT_FALSE(model.run()->journal);
    ASSERT_TRUE(model.banner());
    EXPECT_TRUE(model.banner()->isError);
    EXPECT_TRUE(model.banner()->text.starts_with("Nothing was moved")) << model.banner()->text;
    EXPECT_TRUE(fs::exists(dir + "/a.pdf"));
    EXPECT_TRUE(model.history().empty());
}

// Chosen by any route (the page refuses it before), a folder the storage rules protect is planned
// as nothing to move, with the reason, and cannot be confirmed.
TEST(OrganizerModel, AProtectedFolderOffersNoMove) {
    Fixture f;
    const std::string profile = f.home.mkdir(".mozilla/firefox/abc.default");
    for (const char* name : {"places.sqlite", "logins.json", "key4.db", "prefs.js"})
        f.home.write(std::string(".mozilla/firefox/abc.default/") + name, name);
    f.planned(profile);
    EXPECT_EQ(f.model->plan()->refused, "Linux or another app needs this location.");
    EXPECT_TRUE(f.model->chosen()->moves.empty());
    f.model->confirm(OrganizeGrouping::kind);
    f.settle();
    EXPECT_EQ(f.model->phase(), OrganizerPhase::preview);
    EXPECT_FALSE(f.model->run());
    EXPECT_FALSE(fs::exists(profile + "/Data"));
}

// A journal file that cannot be read is told when the model starts, not shown as no runs.
TEST(OrganizerModel, ADamagedJournalIsToldAtStart) {
    Fixture f;
    f.home.write(".local/share/Quillmere/organizer-journal.json", std::string(4096, '\xA5'));
    const auto model = f.make();
    EXPECT_TRUE(model->history().empty());
    ASSERT_TRUE(model->banner());
    EXPECT_TRUE(model->banner()->isError);
    EXPECT_TRUE(model->banner()->text.starts_with("The journal of organize runs is damaged and can't be read; a copy "
                                                  "of it was kept at ~/.local/share/Quillmere/organizer-journal.damaged-"))
        << model->banner()->text;
    EXPECT_TRUE(model->banner()->text.ends_with("their files stay where they are.")) << model->banner()->text;
}

TEST(OrganizerModel, UndoBannerTexts) {
    const std::string home = "/home/robin";
    using F = OrganizerFailure;
    struct Case {
        UndoOutcome undone;
        std::string root;
        std::string expected;
    };
    const std::vector<F> five{{"a.pdf", "It was moved or deleted since"}, {"b.zip", "It was moved or deleted since"},
                              {"c", "x"}, {"d", "x"}, {"e", "x"}};
    const std::vector<MoveRecord> kept(5, MoveRecord{.source = "/home/robin/Desktop/a.pdf", .destination = "/x"});
    const std::string eio = std::strerror(EIO);
    for (const auto& c : std::vector<Case>{
             {{.restored = 1}, "/home/robin/Downloads", "Restored 1 file to ~/Downloads."},
             {{.restored = 2}, "/home/robin/Downloads", "Restored 2 files to ~/Downloads."},
             {{.failures = five, .retry = kept},
              "/home/robin/Desktop",
              "Restored 0 files to ~/Desktop. 5 left in place: a.pdf (It was moved or deleted since), b.zip (It was "
              "moved or deleted since). The run stays listed for the 5 files not back."},
             {{.restored = 1, .failures = {{"b.zip", "It was moved or deleted since"}}, .retry = {kept[0]}},
              "/home/robin/Desktop",
              "Restored 1 file to ~/Desktop. 1 left in place: b.zip (It was moved or deleted since). The run stays "
              "listed for the file not back."},
             {{}, "/srv/files", "Restored 0 files to /srv/files."},
             // An undo counts only what it moved itself; a file back in its place already (by an
             // earlier undo or by hand) is told apart.
             {{.restored = 2, .alreadyBack = 3}, "/home/robin/d",
              "Restored 2 files to ~/d. 3 files were already back in their places."},
             {{.alreadyBack = 1}, "/home/robin/d", "Restored 0 files to ~/d. 1 file was already back in its place."},
             // The files are back, but their folder's disk didn't keep the moves: one message, the
             // folder named once.
             {{.restored = 2, .syncError = EIO}, "/home/robin/d",
              "Restored 2 files to ~/d, but the disk reported an error while saving the moves (" + eio +
                  "), so the run stays listed. Undo it again once the disk works."},
             {{.restored = 1, .failures = {{"b.zip", "It was moved or deleted since"}}, .retry = kept, .syncError = EIO},
              "/home/robin/d",
              "Restored 1 file to ~/d, but the disk reported an error while saving the moves (" + eio +
                  "), so the run stays listed. Undo it again once the disk works. 1 left in place: b.zip (It was moved "
                  "or deleted since)."}})
        EXPECT_EQ(OrganizerModel::undoText(c.undone, c.root, home), c.expected) << c.expected;

    EXPECT_EQ(OrganizerModel::awayText("/home/robin/b", home, RunFolder::another),
              "Nothing was moved back: ~/b is another folder now. The run stays listed and can be undone once its own "
              "folder is back.");
    EXPECT_EQ(OrganizerModel::awayText("/home/robin/b", home, RunFolder::lookAlike),
              "Nothing was moved back. ~/b doesn't look like the folder this run organized: none of the folders and "
              "files the run made are there, as on a copy of its volume. The run stays listed until it is undone on "
              "its own volume or forgotten.");
}
