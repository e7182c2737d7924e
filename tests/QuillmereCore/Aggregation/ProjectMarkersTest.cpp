/*
 * Checks on real temporary folders that a marker counts only directly inside the folder asked
 * about, and pins the size and both ends of the shared marker list.
 */
#include <gtest/gtest.h>

#include "Aggregation/ProjectMarkers.h"
#include "support/TempDir.h"

using namespace quillmere;

TEST(ProjectMarkers, OnlyDirectMarkersCount) {
    test::TempDir dir;
    dir.mkdir("repo/.git");
    dir.write("pkg/package.json", "{}");
    dir.write("outer/inner/Cargo.toml", "");
    EXPECT_TRUE(ProjectMarkers::contains(dir / "repo"));
    EXPECT_TRUE(ProjectMarkers::contains(dir / "pkg"));
    EXPECT_FALSE(ProjectMarkers::contains(dir / "outer")) << "a marker in a subfolder does not count";
    EXPECT_FALSE(ProjectMarkers::contains(dir / "missing"));
    // Adding or removing a marker means updating this count.
    EXPECT_EQ(ProjectMarkers::markers.size(), 20u);
    EXPECT_EQ(ProjectMarkers::markers.front(), ".git");
    EXPECT_EQ(ProjectMarkers::markers.back(), "compose.yaml");
}
