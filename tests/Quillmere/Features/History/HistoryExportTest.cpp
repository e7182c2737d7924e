/*
 * Checks the two steps of saving an export: withExtension settles the final path, and write lets a
 * callback fill a device and puts the result at that path only when the callback succeeds. write
 * returns nothing on success and a message to show on failure. The tests look at the folder
 * afterwards, since the promise is about what stays on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QIODevice>

#include "Features/History/HistoryExport.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts everything in the folder, so a leftover temporary file is noticed whatever its name is.
size_t entries(const std::string& folder) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

// The text is captured by copy, so the callback does not depend on the caller's string. It reports
// success only if the device took every byte.
auto writes(const std::string& text) {
    return [text](QIODevice& device) { return device.write(text.data(), static_cast<qint64>(text.size())) == qint64(text.size()); };
}

} // namespace

// The comparison ignores case, so Chart.PNG stays as it is, and ".v2" counts as part of the name
// because it is not the extension asked for.
TEST(HistoryExport, ExtensionAppendedOnlyWhenMissing) {
    struct Case {
        QString chosen, extension, path;
    };
    for (const Case& c : std::vector<Case>{{"/tmp/Quillmere-24H", "csv", "/tmp/Quillmere-24H.csv"},
                                           {"/tmp/Quillmere-24H.csv", "csv", "/tmp/Quillmere-24H.csv"},
                                           {"/tmp/Chart.PNG", "png", "/tmp/Chart.PNG"},
                                           {"/tmp/report.v2", "pdf", "/tmp/report.v2.pdf"}})
        EXPECT_EQ(HistoryExport::withExtension(c.chosen, c.extension), c.path) << c.chosen.toStdString();
}

TEST(HistoryExport, ReplacesOnlyWithACompleteFile) {
    test::TempDir dir;
    const std::string path = dir.write("Quillmere-30D.csv", "kept\n");

    // A picture that could not be drawn: the old file stays as it was, and no half file is left.
    const auto failed = HistoryExport::write(QString::fromStdString(path), [](QIODevice& d) {
        // Some bytes go out before the failure, so writing straight into the destination would
        // already have lost the old content.
        d.write("half", 4);
        return false;
    }, QStringLiteral("The picture could not be drawn."));
    EXPECT_EQ(failed, QStringLiteral("The picture could not be drawn."));
    EXPECT_EQ(contents(path), "kept\n");
    // The one entry is the old file itself.
    EXPECT_EQ(entries(dir.path()), 1u);

    EXPECT_EQ(HistoryExport::write(QString::fromStdString(path), writes("time\n"), {}), std::nullopt);
    EXPECT_EQ(contents(path), "time\n");
}

// Root ignores file modes, so the destination is made impossible another way: under a regular file.
TEST(HistoryExport, AFolderThatIsAFileGivesTheSystemsReason) {
    test::TempDir dir;
    const std::string file = dir.write("notes.txt", "mine\n");
    // The fallback message is empty here, so the text checked below has to come from the failed
    // write itself.
    const auto error = HistoryExport::write(QString::fromStdString(file + "/Quillmere-24H.csv"), writes("x"), {});
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(contents(file), "mine\n");
}
