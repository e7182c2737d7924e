// Shows the storage model's confirmations in the product's dialog, palette and icons, or runs its
// removal and Trash roads against the home folder of $HOME with the real dialogs answered by a
// click, for checks by hand.
//
//   quillmere-storage-dialogs [--dark] remove|delete|run|run-missing|empty
//   quillmere-storage-dialogs trash PATH...   analyse $HOME, then move the paths to the Trash
//   quillmere-storage-dialogs delete PATH...  analyse $HOME, then delete the paths for good
//   quillmere-storage-dialogs empty-trash   empty the Trash of $HOME
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "App/Storage/StorageModel.h"
#include "App/Storage/StorageTexts.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Theme.h"
#include "Platform/Linux/Trash.h"
#include "Storage/FolderAccess.h"
#include "Storage/StorageScanner.h"
#include "Utilities/Formatters.h"

using namespace quillmere;

namespace {

std::optional<ConfirmRequest> sample(const std::string& which) {
    const std::string home = "/home/robin";
    const std::string trash = home + "/.local/share/Trash/files";
    const Trash::Trashes trashes(home + "/.local/share/Trash", {"/"}, 1000);
    if (which == "remove")
        return StorageTexts::removal(
                   {{.path = home + "/Downloads/debian-12.5.0-amd64-netinst.iso", .name = "debian-12.5.0-amd64-netinst.iso",
                     .bytes = 658'505'728},
                    {.path = home + "/Downloads/photos-2023.zip", .name = "photos-2023.zip", .bytes = 1'204'000'000},
                    {.path = home + "/Projects/webapp/node_modules", .name = "node_modules", .bytes = 412'000'000, .safe = true},
                    {.path = home + "/Videos/birthday-2022.mp4", .name = "birthday-2022.mp4", .bytes = 2'310'000'000},
                    {.path = trash + "/old-setup.deb", .name = "old-setup.deb", .bytes = 83'000'000},
                    {.path = home + "/Downloads/site-backup.tar.gz", .name = "site-backup.tar.gz", .bytes = 265'000'000},
                    {.path = home + "/Downloads/recording.flac", .name = "recording.flac", .bytes = 27'500'000}},
                   trashes)
            .request;
    if (which == "delete")
        return StorageTexts::removal({{.path = trash + "/Old Photos", .name = "Old Photos", .bytes = 5'300'000}}, trashes)
            .request;
    const CleanupCommand docker{.title = "Prune Docker",
                                .detail = "Runs \u201Cdocker system prune\u201D, which removes stopped containers, unused "
                                          "networks, dangling images and the build cache."};
    if (which == "run") return StorageTexts::command(docker, true);
    if (which == "run-missing") return StorageTexts::command(docker, false);
    if (which == "empty") return StorageTexts::emptyTrash(1'870'000'000);
    return std::nullopt;
}

// Clicks the dialog's first button whose title is in `titles`, in their order, once it is up.
void clickWhenShown(const QStringList& titles) {
    auto attempt = std::make_shared<std::function<void(int)>>();
    // Only the pending timer owns the attempt; holding itself would leak it.
    std::weak_ptr<std::function<void(int)>> self = attempt;
    *attempt = [titles, self](int left) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<ConfirmDialog*>(top); dialog && dialog->isVisible())
                for (const QString& title : titles)
                    for (auto* button : dialog->findChildren<QPushButton*>())
                        if (button->text() == title) {
                            std::printf("clicked \u201C%s\u201D\n", title.toUtf8().constData());
                            button->click();
                            return;
                        }
        if (auto again = self.lock(); again && left > 0)
            QTimer::singleShot(50, [again, left] { (*again)(left - 1); });
    };
    QTimer::singleShot(200, [attempt] { (*attempt)(100); });
}

// Runs `then` once the model's workers have been idle a while, and `ready` holds.
void whenIdle(StorageModel& model, std::function<void()> then, std::function<bool()> ready = [] { return true; }) {
    auto poll = std::make_shared<std::function<void(int)>>();
    std::weak_ptr<std::function<void(int)>> self = poll;
    *poll = [&model, then, ready, self](int quiet) {
        quiet = model.workersIdle() && ready() ? quiet + 1 : 0;
        if (quiet >= 3) then();
        else if (auto again = self.lock()) QTimer::singleShot(20, [again, quiet] { (*again)(quiet); });
    };
    QTimer::singleShot(20, [poll] { (*poll)(0); });
}

// The real dialog, with what it asks printed first.
class EchoingConfirmer final : public Confirmer {
public:
    std::optional<size_t> confirm(const ConfirmRequest& request) override {
        std::printf("asked: %s\n", request.message.c_str());
        std::printf("  %s\n", request.informative.c_str());
        std::fflush(stdout);
        const auto answer = dialogs_.confirm(request);
        answered = true;
        return answer;
    }

    bool answered = false;

private:
    DialogConfirmer dialogs_;
};

void printOutcome(const StorageModel& model) {
    if (model.outcome())
        std::printf("outcome: %s%s\n", model.outcome()->message.c_str(), model.outcome()->isError ? " (error)" : "");
}

// Analyses $HOME, then removes the paths through the real dialog: to the Trash, or for good. The
// dialog's own answer for what it offers instead (everything already in the Trash) is Cancel to a
// Move to Trash and Delete Permanently to a delete.
int removePaths(const std::vector<std::string>& paths, bool permanently) {
    auto confirmer = std::make_shared<EchoingConfirmer>();
    auto* model = new StorageModel(StorageModel::Setup{.confirmer = confirmer}, qApp);
    int reports = 0;
    QObject::connect(model, &StorageModel::progressChanged, model, [model, &reports] {
        if (!model->progress()) return;
        ++reports;
        std::printf("progress: %lld files, %s\n", static_cast<long long>(model->progress()->files),
                    Formatters::storage(model->progress()->bytes).c_str());
    });
    std::printf("analyzing %s\n", model->home().c_str());
    model->analyze();
    whenIdle(*model, [model, confirmer, paths, permanently, &reports] {
        const ScanResult& scan = *model->scan();
        std::printf("analyzed: %lld files, %llu bytes (%s) in %.2f s, %d progress reports\n",
                    static_cast<long long>(scan.fileCount), static_cast<unsigned long long>(scan.totalBytes),
                    Formatters::storage(scan.totalBytes).c_str(), scan.duration, reports);
        std::vector<Removable> items;
        for (const auto& path : paths) {
            // A folder is not among the largest files: it is looked at and measured as the tool
            // does. Either way what is removed is what was listed here, whatever is at the path later.
            const auto seen = ItemIdentity::at(path);
            Removable item{.path = path, .name = StoragePath::lastComponent(path),
                           .bytes = StorageScanner::measure(path).bytes, .chosen = seen.value_or(ItemIdentity{})};
            for (const auto& e : scan.largest)
                if (e.path == path) item = {.path = e.path, .name = e.name, .bytes = e.bytes, .chosen = e.chosen()};
            items.push_back(std::move(item));
            // Said at once, so a check by hand can change the item while the question is open.
            std::printf("listed %s\n", path.c_str());
        }
        std::fflush(stdout);
        clickWhenShown(permanently ? QStringList{QStringLiteral("Delete Immediately"), QStringLiteral("Delete Permanently")}
                                   : QStringList{QStringLiteral("Move to Trash"), QStringLiteral("Cancel")});
        model->remove(items, "check");
        // The question comes once the items' places are known; the removal once it is answered.
        whenIdle(*model, [model] {
            printOutcome(*model);
            QApplication::quit();
        }, [confirmer] { return confirmer->answered; });
    });
    return QApplication::exec();
}

int emptyTrash() {
    auto* model = new StorageModel(StorageModel::Setup{.confirmer = std::make_shared<DialogConfirmer>()}, qApp);
    clickWhenShown({QStringLiteral("Empty Trash")});
    model->emptyTrash();
    // The question comes once the Trash is measured, and the outcome once it is answered.
    whenIdle(
        *model,
        [model] {
            printOutcome(*model);
            QApplication::quit();
        },
        [model] { return model->outcome() && !model->outcome()->working; });
    return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmere"));
    Symbols::ensureIconTheme();
    // The dialogs are the only windows; closing one must not end the work it started.
    QApplication::setQuitOnLastWindowClosed(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    // The program's own scheme choice: light unless asked for dark.
    const bool dark = !args.empty() && args[0] == "--dark";
    if (dark) args.erase(args.begin());
    Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
    if (args.size() >= 2 && (args[0] == "trash" || args[0] == "delete"))
        return removePaths({args.begin() + 1, args.end()}, args[0] == "delete");
    if (args.size() == 1 && args[0] == "empty-trash") return emptyTrash();
    const auto request = args.size() == 1 ? sample(args[0]) : std::nullopt;
    if (!request) {
        std::fprintf(stderr, "usage: quillmere-storage-dialogs [--dark] remove|delete|run|run-missing|empty\n"
                             "       quillmere-storage-dialogs trash PATH... | delete PATH... | empty-trash\n");
        return 2;
    }
    DialogConfirmer confirmer;
    const auto answer = confirmer.confirm(*request);
    std::printf("%s\n", answer ? request->buttons[*answer].title.c_str() : "cancelled");
    return 0;
}
