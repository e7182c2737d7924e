#include <gtest/gtest.h>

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

#include "DesignSystem/FileDialogs.h"
#include "support/AccessEvents.h"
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

} // namespace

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
