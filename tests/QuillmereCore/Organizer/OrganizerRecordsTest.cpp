#include <gtest/gtest.h>

#include <optional>

#include "Organizer/FileCategory.h"
#include "Organizer/FileOrganizer.h"
#include "Organizer/OrganizerRecords.h"
#include "Storage/StorageKind.h"

using namespace quillmere;

TEST(FileCategory, TitlesAndExtensionTable) {
    for (auto category : FileCategories::allCases) EXPECT_EQ(fileCategoryFromString(toString(category)), category);
    EXPECT_EQ(toString(FileCategory::screenRecordings), "Screen Recordings");
    EXPECT_FALSE(fileCategoryFromString("images"));
    EXPECT_FALSE(fileCategoryFromString("Images "));
    // A repeated extension in the table would silently shadow another row.
    EXPECT_EQ(FileCategories::byExtension().size(), 171u);
    for (const auto& [extension, category] : FileCategories::byExtension()) {
        EXPECT_NE(category, FileCategory::screenshots) << extension;
        EXPECT_NE(category, FileCategory::screenRecordings) << extension;
    }
    EXPECT_EQ(FileCategories::inProgress().size(), 10u);
}

// The storage kinds and the organizer each keep their own table; only the Linux package formats
// are added to both. Every row here is an extension that one side files and the other files
// differently or not at all, so a list shared by both again would fail it.
TEST(FileCategory, StorageAndOrganizerKeepTheirOwnExtensionTables) {
    struct Case {
        std::string extension;
        StorageKind kind;
        std::optional<FileCategory> category;
    };
    using C = FileCategory;
    using K = StorageKind;
    for (const auto& c : std::vector<Case>{
             // The organizer's alone.
             {"ico", K::other, C::images}, {"avif", K::other, C::images}, {"jfif", K::other, C::images},
             {"3gp", K::other, C::videos}, {"mid", K::other, C::audio}, {"midi", K::other, C::audio},
             {"caf", K::other, C::audio}, {"cab", K::other, C::archives}, {"tbz", K::other, C::archives},
             {"txz", K::other, C::archives}, {"exe", K::other, C::installers}, {"msi", K::other, C::installers},
             {"apk", K::other, C::installers},
             // The storage kinds' alone.
             {"icns", K::images, std::nullopt}, {"cpio", K::archives, std::nullopt}, {"z", K::archives, std::nullopt},
             {"Z", K::archives, std::nullopt}, {"img", K::installers, std::nullopt},
             {"photoslibrary", K::images, std::nullopt}, {"o", K::developer, std::nullopt},
             // In both, under different names.
             {"json", K::documents, C::data}, {"log", K::developer, C::documents}, {"html", K::documents, C::code},
             {"psd", K::documents, C::design}, {"xlsx", K::documents, C::spreadsheets},
             // The Linux installers, added to both, in any case.
             {"deb", K::installers, C::installers}, {"rpm", K::installers, C::installers},
             {"AppImage", K::installers, C::installers}, {"flatpak", K::installers, C::installers},
             {"flatpakref", K::installers, C::installers}, {"SNAP", K::installers, C::installers},
             {"dmg", K::installers, C::installers}}) {
        EXPECT_EQ(StorageKinds::classify(c.extension), c.kind) << c.extension;
        EXPECT_EQ(FileOrganizer::classify("file." + c.extension), c.category) << c.extension;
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
