#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "App/Storage/StorageModel.h"
#include "DesignSystem/ConfirmDialog.h"
#include "QuillmereCore/Storage/StorageTestSupport.h"
#include "support/ModalScript.h"
#include "support/StorageModelHarness.h"

using namespace quillmere;
using namespace quillmere::test;
namespace fs = std::filesystem;

namespace {

const std::string kMakeHome = std::string(QUILLMERE_FIXTURES) + "/../support/make-storage-home";

// The user's answer to a confirmation: the button of that title, pressed.
test::ModalScript::Step press(const QString& title) {
    return [title](QWidget* dialog) {
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text() == title) return QTest::mouseClick(button, Qt::LeftButton);
        ADD_FAILURE() << "no button " << title.toStdString();
        dialog->close();
    };
}

// Runs events until the model has told an outcome since `told` was made, then until what its
// telling started (measuring the Trash again) has landed. The outcome comes once the removal's
// work is done, however long its question stayed open: no pause of the model's workers means it.
bool untilTold(StorageModel& model, const QSignalSpy& told) {
    return waitFor([&] { return !told.isEmpty() && model.outcome(); }, 60'000) && settle(model);
}

// The lines of trash-list (run with this home) that name something below it.
std::vector<std::string> trashList(const std::string& home) {
    std::vector<std::string> out;
    std::istringstream lines(commandOutput("cd / && env -u XDG_DATA_HOME HOME='" + home + "' trash-list 2>/dev/null"));
    for (std::string line; std::getline(lines, line);)
        if (line.find(home + "/") != std::string::npos) out.push_back(line);
    return out;
}

} // namespace

// The prepared home, the real engine and the real dialog, answered by clicks: analyse, move a
// large file to the Trash, then empty the Trash, checked against du and trash-list.
TEST(StorageHomeCheck, AnalyseTrashAndEmptyThroughTheDialogs) {
    if (!haveCommand("gio") || !haveCommand("fallocate") || !haveCommand("trash-list"))
        GTEST_SKIP() << "needs gio, fallocate and trash-list (scripts/install-deps)";
    TempDir dir;
    const std::string home = fs::canonical(dir.path()).string() + "/home";
    ASSERT_EQ(commandOutput("'" + kMakeHome + "' '" + home + "' 2>&1"), home + "\n");
    ASSERT_EQ(trashList(home).size(), 3u);
    const uint64_t du = std::stoull(commandOutput("du -s -B1 '" + home + "'"));

    fs::create_directories(dir / "root");
    StorageModel model(StorageModel::Setup{
        .env = Env::make(home), .confirmer = std::make_shared<DialogConfirmer>(), .systemRoot = {.path = dir / "root"}});
    std::vector<ScanProgress> reports;
    QObject::connect(&model, &StorageModel::progressChanged, &model, [&] {
        if (model.progress()) reports.push_back(*model.progress());
    });

    model.analyze();
    ASSERT_TRUE(settle(model));
    ASSERT_TRUE(model.scan());
    EXPECT_FALSE(reports.empty());
    const ScanResult& scan = *model.scan();
    // du also counts the folders' own blocks.
    EXPECT_LE(scan.totalBytes, du);
    EXPECT_GE(static_cast<double>(scan.totalBytes), 0.98 * static_cast<double>(du));
    ASSERT_EQ(scan.duplicates.size(), 1u);
    ASSERT_EQ(scan.artifacts.size(), 1u);
    EXPECT_EQ(scan.artifacts[0].path, home + "/Projects/webapp/node_modules");

    const std::string iso = home + "/Downloads/debian-12.5.0-amd64-netinst.iso";
    const auto large = std::find_if(scan.largest.begin(), scan.largest.end(),
                                    [&](const FileEntry& e) { return e.path == iso; });
    ASSERT_NE(large, scan.largest.end());
    {
        test::ModalScript user({press(QStringLiteral("Move to Trash"))});
        QSignalSpy told(&model, &StorageModel::outcomeChanged);
        model.remove({{.path = large->path, .name = large->name, .bytes = large->bytes, .chosen = large->chosen()}},
                     "large files");
        ASSERT_TRUE(untilTold(model, told));
        EXPECT_EQ(user.played(), 1u);
    }
    EXPECT_EQ(model.outcome()->message, "Moved 41 MB to the Trash \u2014 empty it to reclaim the space.");
    EXPECT_FALSE(fs::exists(iso));
    const auto listed = trashList(home);
    EXPECT_EQ(listed.size(), 4u);
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const std::string& l) { return l.ends_with(" " + iso); }),
              1);

    {
        test::ModalScript user({press(QStringLiteral("Empty Trash"))});
        QSignalSpy told(&model, &StorageModel::outcomeChanged);
        model.emptyTrash();
        ASSERT_TRUE(untilTold(model, told));
        EXPECT_EQ(user.played(), 1u);
    }
    EXPECT_FALSE(model.outcome()->isError) << model.outcome()->message;
    EXPECT_TRUE(model.outcome()->message.starts_with("Emptied the Trash and freed ")) << model.outcome()->message;
    EXPECT_TRUE(trashList(home).empty());
    EXPECT_TRUE(model.cleanup().at("trash").entries.empty());
}
