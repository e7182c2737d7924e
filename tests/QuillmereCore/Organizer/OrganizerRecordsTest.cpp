#include <gtest/gtest.h>

#include <span>

#include "Organizer/FileCategory.h"
#include "Organizer/OrganizerRecords.h"
#include "Storage/StorageKind.h"
#include "Utilities/FileTypes.h"

using namespace quillmere;

TEST(FileCategory, TitlesAndExtensionTable) {
    for (auto category : FileCategories::allCases) EXPECT_EQ(fileCategoryFromString(toString(category)), category);
    EXPECT_EQ(toString(FileCategory::screenRecordings), "Screen Recordings");
    EXPECT_FALSE(fileCategoryFromString("images"));
    EXPECT_FALSE(fileCategoryFromString("Images "));
    // A repeated extension in the table would silently shadow another row.
    EXPECT_EQ(FileCategories::byExtension().size(), 174u);
    for (const auto& [extension, category] : FileCategories::byExtension()) {
        EXPECT_NE(category, FileCategory::screenshots) << extension;
        EXPECT_NE(category, FileCategory::screenRecordings) << extension;
    }
    EXPECT_EQ(FileCategories::inProgress().size(), 10u);
}

// What the storage screens count as an installer, an image, a video… the organizer files the same
// way: a package found in storage is never an unrecognized type here.
TEST(FileCategory, KindsSharedWithStorageAreFiledAlike) {
    struct Row {
        std::span<const std::string_view> extensions;
        FileCategory category;
        StorageKind kind;
    };
    for (const auto& row : std::vector<Row>{{FileTypes::images, FileCategory::images, StorageKind::images},
                                            {FileTypes::videos, FileCategory::videos, StorageKind::video},
                                            {FileTypes::audio, FileCategory::audio, StorageKind::audio},
                                            {FileTypes::archives, FileCategory::archives, StorageKind::archives},
                                            {FileTypes::installers, FileCategory::installers, StorageKind::installers}})
        for (const auto extension : row.extensions) {
            const auto found = FileCategories::byExtension().find(std::string(extension));
            ASSERT_NE(found, FileCategories::byExtension().end()) << extension;
            EXPECT_EQ(found->second, row.category) << extension;
            EXPECT_EQ(StorageKinds::classify(extension), row.kind) << extension;
        }
}

TEST(OrganizerPath, ExtensionAndStem) {
    struct Case { std::string name, extension, stem; };
    for (const auto& c : std::vector<Case>{{"archive.tar.gz", "gz", "archive.tar"},
                                           {"notes", "", "notes"},
                                           {".env", "", ".env"},
                                           {"photo.", "", "photo"},
                                           {"Screen Recording 1.mov", "mov", "Screen Recording 1"}}) {
        EXPECT_EQ(OrganizerPath::extension(c.name), c.extension) << c.name;
        EXPECT_EQ(OrganizerPath::stem(c.name), c.stem) << c.name;
    }
}

namespace {

PlannedMove move(const std::string& name, FileCategory category, const std::string& folder,
                 const std::string& destinationName, uint64_t bytes = 0) {
    return PlannedMove{.source = "/r/" + name,
                       .category = category,
                       .relativeFolder = folder,
                       .destination = "/r/" + folder + "/" + destinationName,
                       .bytes = bytes};
}

} // namespace

TEST(OrganizePlan, DerivedValues) {
    OrganizePlan plan{.root = "/r",
                      .grouping = OrganizeGrouping::kindAndMonth,
                      .moves = {move("b10.png", FileCategory::images, "Images/2024-05", "b10.png", 100),
                                move("report.pdf", FileCategory::documents, "Documents/2024-05", "report 2.pdf", 20),
                                move("b9.png", FileCategory::images, "Images/2024-06", "b9.png", 3),
                                move("B9.png", FileCategory::images, "Images/2024-05", "B9 2.png", 1)},
                      .skipped = {SkippedItem{.name = "x", .path = "/r/x", .reason = SkipReason::folder}}};
    EXPECT_EQ(plan.totalBytes(), 124u);
    EXPECT_EQ(plan.folderCount(), 3);
    EXPECT_TRUE(plan.moves[1].isRenamed());
    EXPECT_FALSE(plan.moves[0].isRenamed());
    EXPECT_EQ(plan.moves[1].name(), "report.pdf");

    // Categories in declaration order (Images before Documents), names in natural order, ties
    // (b9 and B9 under a case-blind order) kept in plan order.
    auto groups = plan.byCategory();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, FileCategory::images);
    std::vector<std::string> names;
    for (const auto& m : groups[0].second) names.push_back(m.name());
    EXPECT_EQ(names, (std::vector<std::string>{"b9.png", "B9.png", "b10.png"}));
    EXPECT_EQ(groups[1].first, FileCategory::documents);

    // The injected order decides: plain byte order puts "B9" first and "b10" before "b9".
    auto bytewise = plan.byCategory([](std::string_view a, std::string_view b) { return a.compare(b); });
    names.clear();
    for (const auto& m : bytewise[0].second) names.push_back(m.name());
    EXPECT_EQ(names, (std::vector<std::string>{"B9.png", "b10.png", "b9.png"}));

    auto fewer = plan.removing({"/r/report.pdf", "/r/not-there"});
    ASSERT_EQ(fewer.moves.size(), 3u);
    EXPECT_EQ(fewer.moves[1].name(), "b9.png");
    EXPECT_EQ(fewer.skipped, plan.skipped);
    EXPECT_EQ(plan.removing({}).moves, plan.moves);
    EXPECT_TRUE(plan.removing({"/r/b10.png", "/r/report.pdf", "/r/b9.png", "/r/B9.png"}).byCategory().empty());
    EXPECT_EQ(OrganizePlan{}.folderCount(), 0);
}
