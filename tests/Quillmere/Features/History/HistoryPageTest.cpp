/*
 * Drives the history page from a database on disk to the files it exports. A test usually seeds
 * history.sqlite in a temporary folder, opens a Fixture that builds the model and the page on it,
 * and settles the worker before it looks at charts, texts or rows. Exports go through a scripted
 * save panel that returns a chosen path, or through the real dialog played by ModalScript. Seeding
 * has to come before open, and settle after each load, because rows arrive from a worker.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "App/AppModel.h"
#include "DesignSystem/AppIcon.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Text.h"
#include "Features/History/HistoryCSV.h"
#include "Features/History/HistoryChartCard.h"
#include "Features/History/HistoryPage.h"
#include "Features/Settings/DataTab.h"
#include "Features/Settings/SettingsPage.h"
#include "Features/Settings/SettingsGroup.h"
#include "support/Alerts.h"
#include "support/EventLoop.h"
#include "support/ModalScript.h"
#include "support/ModelOptions.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

using namespace quillmere;
namespace P = HistoryPresenter;

namespace {

// Minutes of a quiet machine ending now, written to the database before the model opens it;
// `daysAgo` more minutes a few days back, which only the longer ranges reach.
void seed(const std::string& path, int minutes, int daysAgo = 0) {
    // Rounded down to a whole minute, so that the samples fall on minute boundaries.
    const Date end = std::floor(Clock::now() / 60) * 60;
    // Both clock functions share this value with the feed below. Assigning to it is what moves the
    // store's time, so no real waiting is needed.
    auto now = std::make_shared<Date>(end);
    HistoryStore store(path, HistoryClock{.wall = [now] { return *now; }, .monotonic = [now] { return *now; }});
    auto feed = [&](Date from, int count) {
        // Runs one step past the count: 30 minutes feed 31 snapshots, and a seed of 1 feeds two,
        // from which the page later shows a single row.
        for (int i = 0; i <= count; ++i) {
            *now = from + 60.0 * i;
            SystemSnapshot s = SystemSnapshot::empty(*now);
            s.interval = 60;
            // Rises with each minute, from 0.2 to 0.5 over a seed of 30, so the CPU line is not
            // flat.
            s.cpu->usage = 0.2 + 0.01 * i;
            s.memory->used = 4'000'000'000;
            s.memory->availablePercent = 60;
            s.network.inRate = 1000;
            s.applications = {{.key = "exe:make", .name = "make", .cpu = 0.5, .memory = 300'000'000},
                              {.key = "exe:bash", .name = "bash", .cpu = 0.01, .memory = 5'000'000}};
            store.ingest(s);
        }
    };
    // The older stretch is fed first, so the store's clock moves only forward.
    if (daysAgo > 0) feed(end - daysAgo * 86400.0, minutes);
    feed(end - 60.0 * minutes, minutes);
    // Flushed here so that the samples are in the file before a model opens the same path.
    store.flush();
}

// Opened in binary mode because PNG and PDF files are read with it as well as text.
std::string contents(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

QString readerSays(const QString& program, const QStringList& arguments) {
    QProcess reader;
    reader.start(program, arguments);
    if (!reader.waitForFinished(30'000)) return {};
    // Both output streams are joined and the exit code is not looked at, so a failed assert in a
    // script appears in the text that the test prints.
    return QString::fromUtf8(reader.readAllStandardOutput() + reader.readAllStandardError());
}

// PNG stores its numbers with the highest byte first: 00 00 06 40 gives 1600. The cast keeps bytes
// above 0x7f from turning negative, and at() throws if the data is too short.
uint32_t bigEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes.at(i));
    return value;
}

// The order of the members matters. They are destroyed from last to first, so the window goes with
// its page while the model still exists, and the folder with the database goes after both.
struct Fixture {
    test::TempDir dir;
    std::unique_ptr<AppModel> model;
    QWidget window;
    // Owned by the window as its child, so it is not deleted separately.
    HistoryPage* page = nullptr;
    struct Asked {
        QString name, filter;
    };
    // One entry for each time the page asked for a path, in order, so tests can check the
    // suggested name and the filter.
    std::vector<Asked> asked;
    std::optional<QString> answer; // what the save panel answers
    bool realPanel = false;          // the application's own save dialog instead

    // Kept apart from construction so that a test can first seed the database, place a bad file or
    // choose the real dialog.
    void open() {
        model = std::make_unique<AppModel>(test::modelOptionsIn(dir));
        page = new HistoryPage(*model, &window);
        if (!realPanel)
            page->setSavePanel([this](const QString& name, const QString& filter) {
                asked.push_back({name, filter});
                return answer;
            });
        window.resize(1240, 800);
        page->resize(window.size());
        // The page loads its rows when it is shown, so a fixture that skips this would have
        // nothing to settle.
        window.show();
    }
    ~Fixture() {
        // Lets outstanding worker answers arrive while the page and the model are still there. The
        // model is null if open was not called, and the result is dropped because fatal gtest
        // assertions cannot be used in a destructor.
        if (model) model->settleWorker(10);
    }
    // Until every answer asked for so far has arrived.
    void settle() { ASSERT_TRUE(model->settleWorker(10)); }
    // Titles of the visible cards in page order. Cards without data are hidden instead of removed,
    // so they have to be skipped here.
    std::vector<QString> shownCharts() const {
        std::vector<QString> out;
        for (const auto* card : page->chartCards())
            if (!card->isHidden()) out.push_back(QString::fromStdString(card->chart().title));
        return out;
    }
};

} // namespace

TEST(HistoryPage, LoadsWhenShownAndChartsTheRows) {
    Fixture f;
    seed(f.dir / "history.sqlite", 30);
    f.open();
    f.settle();
    const auto& view = f.page->view();
    ASSERT_GT(f.page->state().rows().size(), 20u);
    EXPECT_FALSE(view.collecting);
    EXPECT_TRUE(f.page->emptyState()->isHidden());
    EXPECT_EQ(f.shownCharts(), (std::vector<QString>{"CPU", "Memory used", "Memory pressure", "Network download",
                                                     "Disk write"}));
    // One row for each of the two applications that seed puts into every snapshot.
    ASSERT_EQ(f.page->appRows().size(), 2u);
    EXPECT_TRUE(f.page->noApps()->isHidden());
    ASSERT_TRUE(view.subtitle.has_value());
    EXPECT_TRUE(QString::fromStdString(*view.subtitle)
                    .contains(QRegularExpression(QStringLiteral("^Recording since .+ · .+ on disk · kept 30 days$"))))
        << *view.subtitle;
    EXPECT_EQ(f.page->subtitleLabel()->text().toStdString(), *view.subtitle);
    EXPECT_EQ(f.page->rangePicker()->current(), 2); // 24H
    EXPECT_EQ(f.page->rangePicker()->width(), 260);
}

// One row is too little to draw, so the page shows its empty state without charts, yet the
// applications card stays visible.
TEST(HistoryPage, ASingleRowIsStillCollecting) {
    Fixture f;
    seed(f.dir / "history.sqlite", 1);
    f.open();
    f.settle();
    EXPECT_EQ(f.page->state().rows().size(), 1u);
    EXPECT_FALSE(f.page->emptyState()->isHidden());
    EXPECT_TRUE(f.shownCharts().empty());
    EXPECT_FALSE(f.page->appsCard()->isHidden());
}

// Junk where the database belongs: the page says the history isn't saved and why, in place of
// "Still collecting", and its button opens the Data settings.
TEST(HistoryPage, AnUnusableDatabaseIsNamedWithTheWayToTheDataSettings) {
    Fixture f;
    // A whole page of junk, so SQLite finds no valid header and refuses the file.
    f.dir.write("history.sqlite", std::string(4096, 'j'));
    f.open();
    f.settle();
    ASSERT_TRUE(f.model->historyError());
    EXPECT_FALSE(f.page->problemState()->isHidden());
    EXPECT_TRUE(f.page->emptyState()->isHidden());
    EXPECT_TRUE(f.shownCharts().empty());
    EXPECT_FALSE(f.page->noApps()->isHidden());
    EXPECT_EQ(f.page->problemState()->title(), QStringLiteral("History isn't being saved"));
    const QString message = f.page->problemState()->message();
    // The beginning, the reason and the end are checked apart because the time in between changes
    // with every run. The reason in the middle is SQLite's own wording.
    EXPECT_TRUE(message.startsWith(QStringLiteral("History hasn't been saved since "))) << ss(message);
    EXPECT_TRUE(message.contains(QStringLiteral(": file is not a database. "))) << ss(message);
    EXPECT_TRUE(message.endsWith(QStringLiteral("Settings \u2192 Data shows where the database is kept."))) << ss(message);

    ASSERT_TRUE(f.page->problemState()->actionButton());
    f.page->problemState()->actionButton()->click();
    EXPECT_EQ(f.model->navigation().selectedPage(), Page::settings);
    // Built only after the click, so it can learn which tab to open only through the model.
    SettingsPage settings(*f.model);
    EXPECT_EQ(settings.tab(), SettingsPresenter::SettingsTab::data);
}

// A link at one of the database's names: the history page and the Data settings say so, and
// the file it leads to is never made.
TEST(HistoryPage, ALinkAtTheDatabaseIsNamedOnTheHistoryPageAndInTheDataSettings) {
    Fixture f;
    const std::string wal = f.dir / "history.sqlite-wal";
    // The link sits at the write-ahead log's name, beside the database, and its target does not
    // exist. Opening the log through it would create that target, which the last check of this
    // test would notice.
    std::filesystem::create_symlink(f.dir / "authorized_keys", wal);
    f.open();
    f.settle();
    const QString reason = QString::fromStdString(wal + " is a link, and history is never written through a link.");
    EXPECT_FALSE(f.page->problemState()->isHidden());
    EXPECT_TRUE(f.page->problemState()->message().contains(reason)) << ss(f.page->problemState()->message());

    SettingsPage settings(*f.model);
    // The Data tab has to be selected first, as tabView gives the view of the current tab.
    settings.selectTab(SettingsPresenter::SettingsTab::data);
    auto* data = qobject_cast<DataTab*>(settings.tabView());
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->history()->footer());
    EXPECT_TRUE(data->history()->footer()->contains(reason)) << ss(*data->history()->footer());
    EXPECT_FALSE(std::filesystem::exists(f.dir / "authorized_keys"));
}

TEST(HistoryPage, ANewRangeRetitlesAtOnceAndKeepsTheChartsUntilItsRowsCome) {
    Fixture f;
    // The extra minutes lie three days back: outside the 24 hours loaded first and inside the 7
    // days chosen later.
    seed(f.dir / "history.sqlite", 10, /*daysAgo=*/3);
    f.open();
    f.settle();
    // Copied as a number, because the rows themselves are replaced once the new range arrives.
    const size_t day = f.page->state().rows().size();
    ASSERT_GT(day, 1u);

    // Everything up to the next settle is checked while the answer is still on its way: the title
    // and the picker are already new, and the rows and charts are still those of the day.
    f.page->selectRange(HistoryRange::days7);
    EXPECT_EQ(f.page->view().appsTitle, "Applications over 7 days");
    EXPECT_EQ(f.page->rangePicker()->current(), 3);
    EXPECT_EQ(f.page->state().rows().size(), day); // nothing cleared
    EXPECT_EQ(f.shownCharts().size(), 5u);
    f.settle();
    EXPECT_GT(f.page->state().rows().size(), day);
}

TEST(HistoryPage, ExportsWhatItLoadedUnderTheSuggestedNames) {
    Fixture f;
    seed(f.dir / "history.sqlite", 30);
    f.open();
    f.settle();

    // Chosen without an extension, so the page has to add .csv, .png or .pdf itself.
    f.answer = QString::fromStdString(f.dir / "chosen");
    f.page->exportCSV();
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0].name, QStringLiteral("Quillmere-24H.csv"));
    EXPECT_EQ(f.asked[0].filter, QStringLiteral("CSV files (*.csv)"));
    // Compared with the rows the page holds, since the export should match what is on screen and
    // not a later state of the database.
    EXPECT_EQ(contents(f.answer.value() + ".csv"), historyCSV(f.page->state().rows()));

    f.page->exportImage(true);
    // Pictures are suggested without an extension, unlike the CSV. at() throws if the page did not
    // ask a second time.
    EXPECT_EQ(f.asked.at(1).name, QStringLiteral("Quillmere-24H"));
    const QImage png(f.answer.value() + ".png");
    EXPECT_EQ(png.width(), 1600);

    // Cancelled: nothing written, nothing said.
    f.answer.reset();
    f.page->exportImage(false);
    EXPECT_EQ(f.asked.at(2).filter, QStringLiteral("PDF documents (*.pdf)"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(f.dir / "chosen.pdf")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

namespace {

// Types `path` into the save dialog's name field and presses its Save button.
void typeAndSave(QWidget* dialog, const QString& path) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_TRUE(files) << dialog->metaObject()->className();
    // This is the object name of the line edit in Qt's own file dialog. A native dialog has no
    // such child, and the assertion below would then stop the step.
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(path);
    // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
    QMetaObject::invokeMethod(files, "accept"); // its Save button
}

// Presses a confirmation's button by its title after checking what it says.
void answer(QWidget* dialog, const std::string& message, const QString& button) {
    auto* confirm = qobject_cast<ConfirmDialog*>(dialog);
    ASSERT_TRUE(confirm) << dialog->metaObject()->className();
    EXPECT_EQ(confirm->findChild<QLabel*>(QStringLiteral("message"))->text().toStdString(), message);
    for (size_t i = 0; i < confirm->buttonCount(); ++i)
        if (confirm->button(i)->text() == button) return confirm->button(i)->click();
    // Reached when no title matched. The dialog is still rejected, because otherwise its modal
    // loop would keep the test waiting.
    ADD_FAILURE() << "no button " << button.toStdString();
    confirm->reject();
}

} // namespace

// The real save dialog, driven as a user would drive it. The suggested name has no extension, so
// the dialog asks about "Quillmere-24H" while "Quillmere-24H.png" would be written: the page asks
// about that file itself. "Cancel" goes back to the dialog; "Replace" replaces it.
TEST(HistoryPage, TheSaveDialogAsksAboutTheFileThatWillBeWritten) {
    Fixture f;
    f.realPanel = true;
    seed(f.dir / "history.sqlite", 5);
    f.open();
    f.settle();
    const QString folder = QString::fromStdString(f.dir.path());
    // Holds plain text and not a picture, so the width read at the end proves that a real PNG took
    // its place.
    const std::string existing = f.dir.write("Quillmere-24H.png", "an earlier picture");
    const std::string notes = f.dir.write("notes.csv", "kept\n");
    const std::string asked = "\u201CQuillmere-24H.png\u201D already exists. Do you want to replace it?";
    {
        // The script has to exist before the export starts, since the export returns only when its
        // dialogs are closed. Its steps run in order, one for each dialog that opens.
        test::ModalScript user({
            [&](QWidget* d) { typeAndSave(d, folder + QStringLiteral("/Quillmere-24H")); },
            [&](QWidget* d) { answer(d, asked, QStringLiteral("Cancel")); },
            [&](QWidget* d) {
                // Back in the dialog, on the name that would have been written.
                auto* files = qobject_cast<QFileDialog*>(d);
                ASSERT_TRUE(files);
                EXPECT_EQ(files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("Quillmere-24H.png"));
                // No file has the new name, so no further question comes and the script ends after
                // three steps.
                typeAndSave(d, folder + QStringLiteral("/renamed"));
            },
        });
        f.page->exportImage(true);
        EXPECT_EQ(user.played(), 3u);
    }
    EXPECT_EQ(contents(QString::fromStdString(existing)), "an earlier picture");
    EXPECT_EQ(QImage(folder + QStringLiteral("/renamed.png")).width(), 1600);

    {
        // The same for the CSV, but here the user also gives up the dialog after cancelling the
        // question, so nothing may be written.
        test::ModalScript user({
            [&](QWidget* d) { typeAndSave(d, folder + QStringLiteral("/notes")); },
            [&](QWidget* d) { answer(d, "\u201Cnotes.csv\u201D already exists. Do you want to replace it?", QStringLiteral("Cancel")); },
            [&](QWidget* d) { qobject_cast<QFileDialog*>(d)->reject(); },
        });
        f.page->exportCSV();
        EXPECT_EQ(user.played(), 3u);
    }
    EXPECT_EQ(contents(QString::fromStdString(notes)), "kept\n");

    {
        test::ModalScript user({
            [&](QWidget* d) { typeAndSave(d, folder + QStringLiteral("/Quillmere-24H")); },
            [&](QWidget* d) { answer(d, asked, QStringLiteral("Replace")); },
        });
        // Two steps only: after "Replace" the dialog does not come back.
        f.page->exportImage(true);
        EXPECT_EQ(user.played(), 2u);
    }
    EXPECT_EQ(QImage(QString::fromStdString(existing)).width(), 1600);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A link at the chosen name, to a file or dangling, is asked about as a file that exists, and
// "Replace" puts the export in the link's place: the file it pointed to is never written.
TEST(HistoryPage, ALinkAtTheChosenNameIsReplacedNotWrittenThrough) {
    Fixture f;
    f.realPanel = true;
    seed(f.dir / "history.sqlite", 5);
    f.open();
    f.settle();
    // An existing target for two of the links. Its content is compared at the end to show that
    // nothing went through them.
    const std::string bashrc = f.dir.write("home/.bashrc", "alias ll='ls -l'\n");
    // The folder is made although the key file is not, so that writing through the dangling link
    // could succeed and would be noticed.
    f.dir.mkdir("home/.ssh");
    const std::string keys = f.dir / "home/.ssh/authorized_keys";
    const std::string documents = f.dir.mkdir("home/Documents");
    std::filesystem::create_symlink(bashrc, documents + "/x.csv");
    std::filesystem::create_symlink(keys, documents + "/y.csv");
    std::filesystem::create_symlink(bashrc, documents + "/z.pdf");
    const QString folder = QString::fromStdString(documents);
    // The name as typed, the file name the question should mention, and the export to run. Names
    // with and without an extension must lead to the same question.
    struct Case {
        QString typed;
        std::string asked;
        std::function<void()> run;
    };
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("/x"), "x.csv", [&] { f.page->exportCSV(); }},
             {QStringLiteral("/y.csv"), "y.csv", [&] { f.page->exportCSV(); }},
             {QStringLiteral("/z"), "z.pdf", [&] { f.page->exportImage(false); }},
         }) {
        test::ModalScript user({
            [&](QWidget* d) { typeAndSave(d, folder + c.typed); },
            [&](QWidget* d) { answer(d, "\u201C" + c.asked + "\u201D already exists. Do you want to replace it?", QStringLiteral("Replace")); },
        });
        c.run();
        EXPECT_EQ(user.played(), 2u) << c.asked;
        const std::filesystem::path written = documents + "/" + c.asked;
        // symlink_status looks at the name itself without following it, so a link left in place
        // would fail even if its target is a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(written))) << c.asked;
    }
    EXPECT_EQ(contents(QString::fromStdString(documents + "/x.csv")), historyCSV(f.page->state().rows()));
    EXPECT_EQ(contents(QString::fromStdString(documents + "/z.pdf")).substr(0, 5), "%PDF-");
    EXPECT_EQ(contents(QString::fromStdString(bashrc)), "alias ll='ls -l'\n");
    // Also asked without following links, so anything at all at that name would count as existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(keys)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The name turned into a link while the question was open: the write still replaces the name.
TEST(HistoryPage, ANameSwappedForALinkDuringTheQuestionIsReplacedItself) {
    // Stands in for the confirmation dialog and changes the disk before it answers. This puts the
    // change between the page's check for an existing file and its write.
    struct Swapper : Confirmer {
        std::function<void()> swap;
        std::optional<size_t> confirm(const ConfirmRequest&) override {
            swap();
            return 0; // "Replace"
        }
    };
    Fixture f;
    seed(f.dir / "history.sqlite", 5);
    f.open();
    f.settle();
    const std::string bashrc = f.dir.write(".bashrc", "alias ll='ls -l'\n");
    const std::string chosen = f.dir.write("x.csv", "an older export\n");
    auto swapper = std::make_shared<Swapper>();
    swapper->swap = [&] {
        // The file has to go first, because create_symlink fails if the name is taken.
        std::filesystem::remove(chosen);
        std::filesystem::create_symlink(bashrc, chosen);
    };
    f.page->setConfirmer(swapper);
    // The path already ends in .csv and the file exists, so the page asks about exactly this name
    // and the swap is triggered.
    f.answer = QString::fromStdString(chosen);
    f.page->exportCSV();
    // The name is a regular file again, so the link was replaced and its target, compared below,
    // kept its content.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(chosen)));
    EXPECT_EQ(contents(QString::fromStdString(chosen)), historyCSV(f.page->state().rows()));
    EXPECT_EQ(contents(QString::fromStdString(bashrc)), "alias ll='ls -l'\n");
}

TEST(HistoryPage, AFailedExportIsToldWithTheSystemsReason) {
    Fixture f;
    seed(f.dir / "history.sqlite", 5);
    f.open();
    f.settle();
    // Uses a regular file as if it were a folder, so the write must fail whatever rights the user
    // has.
    f.answer = QString::fromStdString(f.dir.write("notes.txt", "mine\n") + "/Quillmere-24H.csv");
    // Set up before the export because the alert appears during the call and has to be answered
    // for it to return.
    test::AlertAnswerer answerer(0);
    f.page->exportCSV();
    ASSERT_TRUE(answerer.seen().has_value());
    EXPECT_EQ(answerer.seen()->message, "\u201CQuillmere-24H.csv\u201D could not be saved.");
    // The reason's wording depends on the system, so only its presence is checked.
    EXPECT_FALSE(answerer.seen()->informative.empty());
    EXPECT_EQ(answerer.seen()->buttons, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(contents(QString::fromStdString(f.dir / "notes.txt")), "mine\n");
}

// Weeks of history written by the real store (minute, quarter-hour and hourly rows): the 30-day
// exports as their readers see them.
TEST(HistoryPage, ThirtyDayExportsPassTheirReaders) {
    Fixture f;
    // Eight days reach far enough back for the store to have thinned older rows to 900 and 3600
    // seconds, which the check of the CSV asks for by length.
    const auto seeded = test::runTool("quillmere-history-seed", f.dir.path(),
                                      {"--days", "8", "--step", "60", f.dir / "history.sqlite"}, true);
    ASSERT_EQ(seeded.status, 0) << seeded.text;
    f.open();
    f.settle();
    // The page opened on 24 hours, so the longer range needs a settle of its own before its rows
    // can be used.
    f.page->selectRange(HistoryRange::days30);
    f.settle();
    const auto& rows = f.page->state().rows();
    ASSERT_GT(rows.size(), 1000u);
    // Rows of every length, and the machine's optional figures charted.
    EXPECT_EQ(f.shownCharts().size(), 8u);

    const QString base = QString::fromStdString(f.dir / "export");
    // One base name serves all three exports, since the added extension keeps the files apart.
    f.answer = base;
    f.page->exportCSV();
    f.page->exportImage(true);
    f.page->exportImage(false);
    EXPECT_EQ(f.asked.at(0).name, QStringLiteral("Quillmere-30D.csv"));
    EXPECT_EQ(f.asked.at(1).name, QStringLiteral("Quillmere-30D"));

    // Python's csv module: the header, 14 fields everywhere, a line per row; each line agrees
    // with the database's row (rates as totals over the bucket length).
    const QString check = QStringLiteral(R"(
import csv, sqlite3, sys, datetime
lines = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))
assert lines[0] == ['time','cpu','mem_used_bytes','mem_pressure_pct','swap_bytes','gpu','disk_read_Bps',
    'disk_write_Bps','net_in_Bps','net_out_Bps','battery_pct','power_w','cpu_temp_c','fan_rpm'], lines[0]
assert all(len(l) == 14 for l in lines), 'field count'
db = sqlite3.connect(sys.argv[2])
res = {}
for line in lines[1:]:
    t = int(datetime.datetime.strptime(line[0], '%Y-%m-%dT%H:%M:%SZ').replace(tzinfo=datetime.timezone.utc).timestamp())
    row = db.execute('SELECT res, cpu, mem_used, pressure, swap_used, gpu, disk_read, disk_write, net_in, net_out, '
                     'battery_pct, power_w, cpu_temp, fan_rpm FROM system_samples WHERE bucket = ?', (t,)).fetchall()
    assert len(row) == 1, (line[0], row)
    r = row[0]
    expected = [r[1], r[2], r[3], r[4], r[5], r[6] / r[0], r[7] / r[0], r[8] / r[0], r[9] / r[0], r[10], r[11], r[12], r[13]]
    got = [float(v) if v != '' else None for v in line[1:]]
    assert got == expected, (line, expected)
    res[r[0]] = res.get(r[0], 0) + 1
print(len(lines) - 1, sorted(res.items()))
)");
    // The script receives the CSV as its first argument and the database as its second, and looks
    // each line up by its time.
    const QString csvSays = readerSays(QStringLiteral("python3"), {QStringLiteral("-c"), check, base + ".csv",
                                                                   QString::fromStdString(f.dir / "history.sqlite")});
    // The script prints the number of rows and then the sorted pairs of bucket length and count,
    // so the list starts with 60. A failed assert prints a traceback instead and does not match.
    EXPECT_TRUE(csvSays.startsWith(QString::number(rows.size()) + QStringLiteral(" [(60, "))) << csvSays.toStdString();
    EXPECT_TRUE(csvSays.contains(QStringLiteral("(900, ")) && csvSays.contains(QStringLiteral("(3600, ")))
        << csvSays.toStdString();

    // The PNG as a reader first sees it: the signature, the header chunk's size, the end chunk last.
    const std::string png = contents(base + ".png");
    // 33 bytes are the 8 of the signature and the 25 of the header chunk, so the fixed positions
    // read below exist.
    ASSERT_GT(png.size(), 33u);
    // The length is passed because the text contains zero bytes, at which a plain C string would
    // end. The 16 bytes are the signature, the chunk length 13 and the name IHDR.
    EXPECT_EQ(png.substr(0, 16), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    // The width stands at byte 16 and the height at byte 20, directly after the chunk's name.
    EXPECT_EQ(bigEndian32(png, 16), 1600u);
    EXPECT_GT(bigEndian32(png, 20), 0u);
    // The closing chunk is always these 12 bytes: a zero length, the name IEND and its checksum. A
    // file cut short would end differently.
    EXPECT_TRUE(png.ends_with(std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12))) << "the picture is cut";

    // Placed last, so that without the tool the CSV and PNG checks have already run.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    const QString pdfSays = readerSays(QStringLiteral("pdfinfo"), {base + ".pdf"});
    EXPECT_TRUE(pdfSays.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << pdfSays.toStdString();
    // The width is fixed at 800, while the height depends on how many charts the data gives, so
    // any number is accepted.
    EXPECT_TRUE(pdfSays.contains(QRegularExpression(QStringLiteral("Page size:\\s+800 x \\d+ pts"))))
        << pdfSays.toStdString();
}
