#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QSignalBlocker>
#include <QTest>
#include <QTimer>

#include <poll.h>
#include <sys/mount.h>

#include "DesignSystem/FileDialogs.h"
#include "Platform/Linux/ChildProcess.h"
#include "support/AccessEvents.h"
#include "support/FuseVolumes.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

// HOME as the test says while this lives: what "~" stands for.
class Home {
public:
    explicit Home(const std::string& home) {
        if (const char* was = std::getenv("HOME")) was_ = was;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~Home() {
        if (was_) ::setenv("HOME", was_->c_str(), 1);
        else ::unsetenv("HOME");
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

private:
    std::optional<std::string> was_;
};

// Runs `act` on the dialog once it shows, inside the loop the dialog runs.
void whenShown(std::function<void(QFileDialog&)> act) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act = std::move(act)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
    });
    poll->start();
}

FileDialogs::FolderRequest in(const std::string& folder) {
    return {.title = QStringLiteral("Choose a folder"), .startIn = QString::fromStdString(folder),
            .acceptLabel = QStringLiteral("Choose"), .nativeAllowed = false};
}

// The next line the child prints, none once it ended or `seconds` passed without one.
std::optional<std::string> nextLine(const ChildProcess& child, std::string& pending, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (pending.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd out{.fd = child.outputFd(), .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || ::poll(&out, 1, static_cast<int>(left.count())) != 1) return std::nullopt;
        char buffer[512];
        const ssize_t got = ::read(child.outputFd(), buffer, sizeof buffer);
        if (got <= 0) return std::nullopt;
        pending.append(buffer, static_cast<size_t>(got));
    }
    const auto end = pending.find('\n');
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    return line;
}


} // namespace

// A share at ~/Music stops answering (its link cut, or the driver of a stick stopped). The chooser,
// open on home where the share is mounted or on the share itself, takes the share's path typed key
// by key and Return as the folder chosen, as typed, without a look at it: no thread of the program
// waits on the share, and SIGTERM ends the program at once. The window once sat in statx for good
// (opened on the share, in the watch on its folder), and the model's thread listing home waited on
// the share's mount point, keeping the ended program alive; the folder the last chooser showed, on
// the share, was watched as the next one was made. Opened from a page (the probe's --page),
// the page hands the folder on as typed and its window still answers; the listing it starts may
// wait on the share meanwhile, so the share answers again before the program is ended.
TEST(FileDialogs, AFolderOnAVolumeThatDoesNotAnswerIsTakenAsTyped) {
    test::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    std::string skipped;
    const auto runs = test::onFuseVolumes(
        root,
        [&](test::FuseVolume kind, const std::string& volume, test::FuseMount& mount) {
            test::ChildChecks check{.label = test::nameOf(kind)};
            const std::string home = root + "/home-" + test::nameOf(kind);
            fs::create_directories(home + "/Music");
            fs::create_directories(home + "/Downloads");
            check(::mount(volume.c_str(), (home + "/Music").c_str(), nullptr, MS_MOVE, nullptr) == 0, "the share at ~/Music");
            fs::create_directories(home + "/Music/album");
            test::AnswersAgainAfter guard(mount, 120);
            struct Case {
                std::string page; // none: the chooser alone
                std::string start;
                std::string typed;
            };
            const std::string album = home + "/Music/album";
            // Opened on the share first: each chooser after it remembers the share as the folder
            // last shown, where Qt's dialog goes first as it is made.
            for (const Case& c : std::vector<Case>{{"", album, "~/Music"},
                                                   {"", home, "~/Music"},
                                                   {"", home, album},
                                                   {"organizer", home, album}, // its mount point is refused
                                                   {"explorer", home, "~/Music"},
                                                   {"explorer", home, album}}) {
                const std::string& page = c.page;
                const std::string& typed = c.typed;
                const std::string label = (page.empty() ? "the chooser in " + c.start : page) + ", " + typed;
                std::vector<std::string> command{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                                 "XDG_RUNTIME_DIR=" + root, "QT_QPA_PLATFORM=offscreen",
                                                 QUILLMERE_FOLDER_CHOOSER};
                if (!page.empty()) command.insert(command.end(), {"--page", page});
                command.insert(command.end(), {c.start, typed});
                mount.stopAnswering();
                auto chooser = ChildProcess::spawn("/usr/bin/env", command);
                if (!chooser) return 13;
                std::string pending;
                const auto said = nextLine(*chooser, pending, 60);
                const std::string expected = typed.starts_with("~") ? home + typed.substr(1) : typed;
                check(said == "chosen " + expected, label + ": " + said.value_or("(nothing)"));
                check(nextLine(*chooser, pending, 10) == "answering", label + ": the window still answers");
                if (page.empty()) check(!test::waitsOnFuse(chooser->pid()), label + ": nothing waits on the share");
                else check(!test::waitsOnFuse(chooser->pid(), chooser->pid()), label + ": the window's thread waits on nothing");
                if (!page.empty()) mount.answerAgain();
                const auto asked = std::chrono::steady_clock::now();
                chooser->signalGroup(SIGTERM);
                while (!chooser->hasExited() && std::chrono::steady_clock::now() - asked < std::chrono::seconds(20))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                check(chooser->hasExited() && std::chrono::steady_clock::now() - asked < std::chrono::seconds(2),
                      label + ": ended within its 2 s");
                if (!chooser->hasExited()) {
                    mount.answerAgain();
                    chooser->signalGroup(SIGKILL);
                }
                chooser->reap();
            }
            check(!guard.fired(), "nothing waited on the share");
            mount.answerAgain();
            ::umount2((home + "/Music").c_str(), MNT_DETACH);
            return check.status();
        },
        skipped, {test::FuseVolume::sshfsNet, test::FuseVolume::exfat});
    if (runs.empty()) GTEST_SKIP() << skipped;
    for (const auto& [kind, status] : runs) EXPECT_EQ(status, 0) << test::nameOf(kind);
}

// The path typed in the chooser's field is the folder chosen, whatever its list holds selected:
// typing "~/Loose" fast, the list selected the home folder while "~" stood alone, and kept it when
// the field lost the keyboard for a moment ("Can't organize “home”"). The selection is made here
// after the typing, as that moment left it.
TEST(FileDialogs, ThePathTypedIsTheFolderChosen) {
    test::TempDir dir;
    const std::string home = dir / "home";
    for (const char* folder : {"Loose", "Music"}) fs::create_directories(home + "/" + folder);
    const Home atHome(home);
    struct Case {
        std::string startIn;
        const char* typed;
        std::string selected;
    };
    for (const Case& c : {Case{dir.path(), "~/Loose", home}, Case{home, "Loose", home + "/Music"}}) {
        whenShown([&c](QFileDialog& dialog) {
            auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
            auto* files = qobject_cast<QFileSystemModel*>(list->model());
            ASSERT_NE(files, nullptr);
            list->selectionModel()->select(files->index(QString::fromStdString(c.selected)),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // The rest of the typing, which no longer reached the list.
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            const QSignalBlocker quiet(field);
            field->setText(QString::fromLatin1(c.typed));
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        const auto chosen = FileDialogs::chooseFolder(nullptr, in(c.startIn));
        ASSERT_TRUE(chosen) << c.typed;
        EXPECT_EQ(chosen->toStdString(), home + "/Loose") << c.typed;
    }

    whenShown([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(FileDialogs::chooseFolder(nullptr, in(home)));
}

// The folder chooser and the save panel open with the keyboard in their name field, the first
// thing a screen reader hears of them: not first a row of the places list, which Qt makes current
// as it builds the dialog and announces as taking the focus, though nothing shows yet.
TEST(FileDialogs, TheNameFieldIsHeardFirst) {
    test::TempDir dir;
    for (const bool save : {false, true}) {
        QWidget owner;
        owner.show();
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        test::AccessEvents heard;
        QString focused;
        std::vector<QString> told;
        whenShown([&](QFileDialog& dialog) {
            dialog.activateWindow(); // as the desktop gives a new window the keyboard
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; })) << save;
            focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            told = heard.focused();
            dialog.reject();
        });
        if (save)
            FileDialogs::chooseSaveFile(&owner, QStringLiteral("Export"), QString::fromStdString(dir / "Quillmere-24H.csv"),
                                        QStringLiteral("CSV files (*.csv)"));
        else
            FileDialogs::chooseFolder(&owner, in(dir.path()));
        EXPECT_EQ(focused, QStringLiteral("fileNameEdit")) << save;
        ASSERT_FALSE(told.empty()) << save;
        EXPECT_EQ(told.front(), save ? QStringLiteral("File name:") : QStringLiteral("Directory:")) << save;
    }
}
