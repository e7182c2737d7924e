// Shows the main window's content (sidebar and pages) over the real application model, in a plain
// window of 1240 × 800 (or the screen, when smaller), before the application's own window hosts it.
//
//   quillmere-window-check [--page KEY] [--dark|--light] [--temp] [--root DIR] [--size WxH]
//                          [--search TEXT] [--no-sidebar] [--no-menu] [--alerts N]
//                          [--open status|insights|analyze|apps|duplicates] [--range ID]
//                          [--hide-after S] [--quit-after S]
//
// --temp         settings, history and the home Trash in a temporary folder (XDG_CONFIG_HOME,
//                XDG_DATA_HOME), removed at exit, and the storage page sees no other volume, so
//                nothing it removes or empties lies outside that folder; otherwise the user's own
//                files are used.
// --root DIR     samples a copy of /proc and /sys (a fixture tree such as
//                tests/fixtures/hardware/laptop) instead of this machine, as quillmere-probe does.
// --alerts N     N made-up alerts from the last hours, for the alerts row's count.
// --open WHAT    opens the status pill's or the insights bell's popup after the first sample;
//                on the storage page, "apps" and "duplicates" show that Large Files list.
// --hide-after S hides the window after S seconds (the model hears of it), for measuring the
//                program with its window closed.
// --range ID     the history page's range (1H, 12H, 24H, 7D, 30D) once it shows.
// --tab TITLE    the storage page's tab by its title ("Cleanup", "Large Files", "Explorer"…), or the
//                settings page's by its key (general, menuBar, data, privacy, updates).
// --app KEY      on the applications page, that application's detail once it is sampled ("first":
//                the first application the snapshot lists).
// --welcome      the first launch's welcome sheet over the window.
// --organizer STEPS  on the organizer page, one step after another once the last has landed,
//                comma-separated: choose:DIR (refused folders show their alert), untick:NAME,
//                sort:COLUMN (a header click: name, kind, size, modified, what), review,
//                expand (every group of the After card), confirm, undo (the newest run),
//                block:NAME (puts a file where the planned move of NAME goes, so that move fails).
// --remove PATH, --delete PATH  the storage page's explorer at PATH's folder, then PATH moved to
//                the Trash (or deleted for good) as if its dialog's button were clicked; the page's
//                banner shows the outcome. What is removed is the item at PATH as it starts ("listed
//                PATH"): anything put there later is left alone. Given again, each PATH is removed
//                in turn, a tenth of a second apart, each while the ones before may still be under way.
// --empty-trash  the storage page, then Empty Trash as if its dialog's button were clicked; the
//                page's banner shows the outcome. Without --temp this erases the user's real
//                Trash on every mounted volume.
// A small menu bar stands in for the application's: Go (the pages), View (sidebar) and
// "Search Pages" (Ctrl+F).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "App/AppModel.h"
#include "App/IconCache.h"
#include "App/SignalQuit.h"
#include "DesignSystem/AnchoredPopup.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/History/HistoryPage.h"
#include "Features/Organizer/OrganizerPage.h"
#include "Features/Organizer/OrganizerViews.h"
#include "Features/Overview/InsightsBell.h"
#include "Features/Overview/OverviewPage.h"
#include "Features/Overview/StatusPill.h"
#include "Features/Root/RootView.h"
#include "Features/Root/Sidebar.h"
#include "Features/Settings/SettingsPage.h"
#include "Features/Settings/SettingsPresenter.h"
#include "Features/Storage/Components/StorageTabStrip.h"
#include "Features/Storage/StoragePage.h"
#include "Features/Welcome/WelcomeSheet.h"
#include "Platform/Linux/ShownPath.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageScanner.h"
#include "Utilities/UUID.h"

using namespace quillmere;

namespace {

int usage() {
    std::fprintf(stderr, "usage: quillmere-window-check [--page KEY] [--dark|--light] [--temp] [--root DIR] [--size WxH] "
                         "[--search TEXT] [--no-sidebar] [--no-menu] [--alerts N] "
                         "[--open status|insights|analyze|apps|duplicates] "
                         "[--range ID] [--tab TITLE] [--app KEY] [--welcome] [--hide-after S] [--quit-after S] [--organizer STEPS] "
                         "[--remove PATH|--delete PATH|--empty-trash]\n");
    return 2;
}

struct Options {
    std::optional<Page> page;
    std::optional<bool> dark;
    bool temp = false;
    std::optional<std::string> root;
    QSize size{1240, 800};
    QString search;
    bool sidebar = true;
    bool menu = true;
    int alerts = 0;
    QString open;
    std::optional<HistoryRange> range;
    std::optional<StorageTab> tab;
    std::optional<SettingsPresenter::SettingsTab> settingsTab;
    std::string app;
    bool welcome = false;
    double hideAfter = -1;
    double quitAfter = -1;
    QStringList organizer;
    std::vector<std::string> removals; // paths to remove, in turn
    bool permanently = false;
    bool emptyTrash = false;
};

// Answers the first question that offers `title` with that button, as a click would; every other
// is asked in the real dialog.
class AnsweringOnce : public Confirmer {
public:
    // Answers `times` questions with the button `title`, then asks.
    explicit AnsweringOnce(std::string title, size_t times = 1) : title_(std::move(title)), times_(times) {}
    std::optional<size_t> confirm(const ConfirmRequest& request) override {
        for (size_t i = 0; i < request.buttons.size() && times_ > 0; ++i)
            if (request.buttons[i].title == title_) {
                std::printf("%s: \u201C%s\u201D\n", request.message.c_str(), title_.c_str());
                --times_;
                return i;
            }
        return dialog_.confirm(request);
    }

private:
    std::string title_;
    size_t times_;
    DialogConfirmer dialog_;
};

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--page" && more) {
            o.page = pageFromString(argv[++i]);
            if (!o.page) std::fprintf(stderr, "quillmere-window-check: no page \"%s\"; showing the overview\n", argv[i]);
        } else if (a == "--dark") o.dark = true;
        else if (a == "--light") o.dark = false;
        else if (a == "--temp") o.temp = true;
        else if (a == "--root" && more) o.root = argv[++i];
        else if (a == "--size" && more) {
            int w = 0, h = 0;
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 100 || h < 100) return std::nullopt;
            o.size = {w, h};
        } else if (a == "--search" && more) o.search = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--no-sidebar") o.sidebar = false;
        else if (a == "--no-menu") o.menu = false;
        else if (a == "--alerts" && more) o.alerts = std::atoi(argv[++i]);
        else if (a == "--open" && more) o.open = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--range" && more) {
            o.range = historyRangeFromString(argv[++i]);
            if (!o.range) return std::nullopt;
        }
        else if (a == "--tab" && more) {
            o.tab = storageTabFromString(argv[++i]);
            o.settingsTab = SettingsPresenter::tabFromString(argv[i]);
            if (!o.tab && !o.settingsTab) return std::nullopt;
        }
        else if (a == "--app" && more) o.app = argv[++i]; else if (a == "--welcome") o.welcome = true;
        else if (a == "--hide-after" && more) o.hideAfter = std::atof(argv[++i]);
        else if (a == "--quit-after" && more) o.quitAfter = std::atof(argv[++i]);
        else if (a == "--organizer" && more) o.organizer = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','));
        else if ((a == "--remove" || a == "--delete") && more) {
            o.removals.push_back(std::filesystem::absolute(argv[++i]).lexically_normal().string());
            o.permanently = a == "--delete";
        }
        else if (a == "--empty-trash") o.emptyTrash = true;
        else return std::nullopt;
    }
    return o;
}

// The application's menu bar as far as this view needs it.
void addMenus(QMainWindow& window, AppModel& model) {
    Navigation& nav = model.navigation();
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("&View"));
    QAction* toggle = view->addAction(QStringLiteral("Hide Sidebar"));
    toggle->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    QObject::connect(toggle, &QAction::triggered, &nav, [&nav] { nav.setSidebarVisible(!nav.sidebarVisible()); });
    QObject::connect(view, &QMenu::aboutToShow, toggle, [toggle, &nav] {
        toggle->setText(nav.sidebarVisible() ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar"));
    });
    QMenu* go = window.menuBar()->addMenu(QStringLiteral("&Go"));
    QAction* search = go->addAction(QStringLiteral("Search Pages"));
    search->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    QObject::connect(search, &QAction::triggered, &nav, [&nav] {
        nav.setSidebarVisible(true);
        nav.requestSidebarSearch();
    });
    QAction* back = go->addAction(QStringLiteral("Back"));
    back->setShortcuts({QKeySequence(QStringLiteral("Ctrl+[")), QKeySequence::Back});
    QObject::connect(back, &QAction::triggered, &nav, &Navigation::goBack);
    QAction* forward = go->addAction(QStringLiteral("Forward"));
    forward->setShortcuts({QKeySequence(QStringLiteral("Ctrl+]")), QKeySequence::Forward});
    QObject::connect(forward, &QAction::triggered, &nav, &Navigation::goForward);
    go->addSeparator();
    int n = 0;
    for (Page page : shortcutPages()) {
        QAction* item = go->addAction(qs(title(page)));
        if (++n <= 9) item->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(n)));
        QObject::connect(item, &QAction::triggered, &nav, [&nav, page] { nav.setSelectedPage(page); });
    }
}

void addAlerts(AppModel& model, int count) {
    std::vector<Alert> alerts;
    const Date now = Clock::now();
    for (int i = 0; i < count; ++i)
        alerts.push_back({.id = UUID::random(), .date = now - 600.0 * (i + 1), .kind = AlertKind::sustainedCPU,
                          .severity = AlertSeverity::warning, .title = "Made-up alert " + std::to_string(i + 1),
                          .body = "For the alerts row's count.", .notify = false});
    if (!alerts.empty()) model.alerts().handle(std::move(alerts));
}

// The organizer page's steps, each once the model has settled after the one before.
void runOrganizerSteps(AppModel& model, RootView* root, QStringList steps) {
    auto* timer = new QTimer(root);
    timer->setInterval(150);
    QObject::connect(timer, &QTimer::timeout, root, [&model, root, timer, steps]() mutable {
        auto* page = qobject_cast<OrganizerPage*>(root->page());
        OrganizerModel& organizer = model.organizer();
        if (!page || organizer.scanning() || organizer.running() || !organizer.idle()) return;
        if (steps.isEmpty()) return timer->stop();
        const QString step = steps.takeFirst();
        const QString verb = step.section(QLatin1Char(':'), 0, 0);
        const std::string arg = step.section(QLatin1Char(':'), 1).toStdString();
        using C = OrganizerPresenter::Column;
        // The folder comes through text as the chooser's answer does, and is found again the same way.
        if (verb == QLatin1String("choose")) page->chooseFolder(ShownPath::recover(arg));
        else if (verb == QLatin1String("untick")) {
            for (const auto& r : page->tableModel()->rows())
                if (r.name == arg) organizer.setTicked(r.id, false);
        } else if (verb == QLatin1String("sort")) {
            const C column = arg == "kind" ? C::kind : arg == "size" ? C::size : arg == "modified" ? C::modified
                           : arg == "what" ? C::destination : C::name;
            page->setSortOrder(OrganizerPresenter::clicked(page->sortOrder(), column));
        } else if (verb == QLatin1String("review")) page->organize();
        else if (verb == QLatin1String("block") && organizer.plan()) {
            for (const auto& m : organizer.plan()->moves)
                if (m.name() == arg) {
                    std::filesystem::create_directories(std::filesystem::path(m.destination).parent_path());
                    if (FILE* file = std::fopen(m.destination.c_str(), "wx")) std::fclose(file);
                }
        }
        else if (verb == QLatin1String("expand")) page->afterCard()->toggle()->click();
        else if (verb == QLatin1String("confirm")) organizer.confirm(model.settings().organizerGrouping());
        else if (verb == QLatin1String("undo") && !organizer.history().empty())
            organizer.undo(organizer.history().front(), model.settings().organizerGrouping());
        else std::fprintf(stderr, "quillmere-window-check: no organizer step \"%s\"\n", qPrintable(step));
    });
    timer->start();
}

} // namespace

int main(int argc, char* argv[]) {
    const auto parsed = parse(argc, argv);
    if (!parsed) return usage();
    const Options& o = *parsed;
    if (o.root && !std::filesystem::is_directory(*o.root)) {
        std::fprintf(stderr, "quillmere-window-check: %s is no folder\n", o.root->c_str());
        return 2;
    }

    // Before anything reads the environment: the settings and the history go to the folder.
    std::unique_ptr<QTemporaryDir> temp;
    if (o.temp) {
        temp = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", (temp->path() + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (temp->path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_STATE_HOME", (temp->path() + QStringLiteral("/state")).toLocal8Bit());
    }

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    SignalQuit signalQuit;
    Symbols::ensureIconTheme();
    IconCache::install();
    if (o.dark) Theme::shared().setAppearance(*o.dark ? Theme::Appearance::dark : Theme::Appearance::light);

    AppModel::Options options;
    // The engine and the running-applications scan read the tree as they would read "/".
    if (o.root) options.root = FsRoot{*o.root};
    if (temp) {
        // An empty mount table: the only Trash the storage page sees, lists and empties is the
        // temporary data folder's, never another volume's.
        const QString system = temp->path() + QStringLiteral("/system");
        std::filesystem::create_directories((system + QStringLiteral("/proc/self")).toStdString());
        std::FILE* table = std::fopen((system + QStringLiteral("/proc/self/mountinfo")).toLocal8Bit().constData(), "w");
        if (table) std::fclose(table);
        options.storage.systemRoot = FsRoot{system.toStdString()};
    }
    options.storage.confirmer = o.emptyTrash ? std::static_pointer_cast<Confirmer>(std::make_shared<AnsweringOnce>("Empty Trash"))
                                : o.removals.empty()
                                    ? std::make_shared<DialogConfirmer>()
                                    : std::static_pointer_cast<Confirmer>(std::make_shared<AnsweringOnce>(
                                          o.permanently ? "Delete Immediately" : "Move to Trash", o.removals.size()));
    AppModel model(std::move(options));
    model.start();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &model, [&model] { model.shutdown(); });
    if (o.page) model.navigation().setSelectedPage(*o.page);
    if (!o.removals.empty() || o.emptyTrash) model.navigation().setSelectedPage(Page::storage);
    if (!o.sidebar) model.navigation().setSidebarVisible(false);
    addAlerts(model, o.alerts);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillmere"));
    auto* root = new RootView(model, &window);
    window.setCentralWidget(root);
    if (o.menu) addMenus(window, model);
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : o.size;
    window.resize(o.size.boundedTo(screen));
    window.show();
    model.setWindowVisible(true);
    if (!o.search.isEmpty() && root->sidebar()) {
        root->sidebar()->searchField()->setText(o.search);
        root->sidebar()->focusSearch();
    }

    if (o.open == QLatin1String("analyze")) {
        model.storage().analyze(); // the storage page's analysis, as its button starts it
    } else if (o.open == QLatin1String("apps") || o.open == QLatin1String("duplicates")) {
        if (auto* storage = qobject_cast<StoragePage*>(root->page()))
            storage->go(StorageTab::files, o.open == QLatin1String("apps") ? FilesMode::apps : FilesMode::duplicates);
        if (o.open == QLatin1String("duplicates")) model.storage().analyze();
    } else if (!o.open.isEmpty()) {
        QObject::connect(&model, &AppModel::snapshotApplied, root, [root, &o] {
            static bool done = false;
            auto* overview = qobject_cast<OverviewPage*>(root->page());
            if (done || !overview || overview->statusPill()->status().title.empty()) return;
            done = true;
            QTimer::singleShot(300, root, [overview, &o] {
                if (o.open == QLatin1String("status")) overview->statusPill()->toggleDetail();
                else overview->insightsBell()->toggleList();
            });
        });
    }
    if (!o.removals.empty() || o.emptyTrash)
        QObject::connect(&model.storage(), &StorageModel::outcomeChanged, root, [&model] {
            if (const auto& outcome = model.storage().outcome())
                std::printf("outcome: %s%s\n", outcome->message.c_str(), outcome->isError ? " (error)" : "");
        });
    if (o.emptyTrash) QTimer::singleShot(500, root, [&model] { model.storage().emptyTrash(); });
    if (!o.removals.empty()) {
        const std::string folder = StoragePath::parent(o.removals.front());
        if (auto* storage = qobject_cast<StoragePage*>(root->page())) storage->explore(folder);
        for (size_t i = 0; i < o.removals.size(); ++i) {
            const std::string& path = o.removals[i];
            // Listed now, removed a moment later: what is removed is what was listed.
            const Removable item{.path = path, .name = StoragePath::lastComponent(path),
                                 .bytes = StorageScanner::measure(path).bytes,
                                 .chosen = ItemIdentity::at(path).value_or(ItemIdentity{})};
            // Said at once, so a check by hand can change the item before the removal runs.
            std::printf("listed %s\n", path.c_str());
            std::fflush(stdout);
            QTimer::singleShot(500 + 100 * static_cast<int>(i), root, [&model, item] { model.storage().remove({item}, "check"); });
        }
    }
    if (o.range)
        if (auto* history = qobject_cast<HistoryPage*>(root->page())) history->selectRange(*o.range);
    if (o.tab)
        if (auto* storage = qobject_cast<StoragePage*>(root->page())) storage->tabStrip()->tabButton(*o.tab)->click();
    if (o.settingsTab)
        if (auto* settings = qobject_cast<SettingsPage*>(root->page())) settings->selectTab(*o.settingsTab);
    if (!o.app.empty())
        QObject::connect(&model, &AppModel::snapshotApplied, root, [&model, &o] {
            const auto& apps = model.snapshot().applications;
            if (model.navigation().selectedAppKey() || apps.empty()) return;
            model.navigation().setSelectedAppKey(o.app == "first" ? apps.front().key : o.app);
        });
    if (o.welcome) {
        root->setWelcomeSheet([](AppModel& m, QWidget* parent) { return new WelcomeSheet(m, {}, parent); });
        model.navigation().setShowWelcome(true);
    }
    if (!o.organizer.isEmpty()) runOrganizerSteps(model, root, o.organizer);
    if (o.hideAfter >= 0)
        QTimer::singleShot(static_cast<int>(o.hideAfter * 1000), &window, [&window, &model] {
            window.hide();
            model.setWindowVisible(false);
            std::fprintf(stderr, "quillmere-window-check: window hidden\n");
        });
    if (o.quitAfter >= 0) QTimer::singleShot(static_cast<int>(o.quitAfter * 1000), &app, &QCoreApplication::quit);
    // Hidden by --hide-after, the window must not end the program.
    if (o.hideAfter >= 0) app.setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}
