#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <fcntl.h>

#include "Platform/Linux/ChosenMove.h"
#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/ItemIdentity.h"
#include "Platform/Linux/UniqueFd.h"
#include "Platform/Linux/VolumeTraits.h"
#include "support/TempDir.h"

using namespace quillmere;

// A mover that judges what a move brought by the item's mount, as every judgement of a listed
// item does: what the kernel tells of the name it just renamed names that mount too, so the
// chosen item arrives and stays, whether the mover looked first or had already judged it.
TEST(ChosenMove, WhatArrivedIsSeenOnItsMount) {
    test::TempDir dir;
    const UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    for (const bool judgedFirst : {false, true}) {
        SCOPED_TRACE(judgedFirst ? "judged by the mover" : "looked at by the move");
        dir.write("a.txt", "chosen");
        const auto listed = ItemIdentity::at(dir / "a.txt");
        ASSERT_TRUE(listed);
        ASSERT_NE(listed->mount(), 0u);
        const TreeRemoval::Chosen chosen = [&](const ItemIdentity& now, TreeRemoval::Look look) {
            const unsigned leeway = look == TreeRemoval::Look::arrived ? ItemIdentity::modifiedTime : ItemIdentity::none;
            return listed->judge(now, leeway) == ItemIdentity::Judgement::same;
        };
        const auto moved = judgedFirst ? ChosenMove::moveJudged(*VolumeTraits::learned(folder.get()), folder.get(),
                                                                "a.txt", folder.get(), "b.txt", chosen)
                                       : ChosenMove::move(folder.get(), "a.txt", folder.get(), "b.txt", chosen);
        EXPECT_EQ(moved.error, 0);
        EXPECT_FALSE(moved.changed);
        ASSERT_TRUE(moved.arrived);
        EXPECT_EQ(ItemIdentity::of(*moved.arrived).mount(), listed->mount());
        EXPECT_EQ(FileRead::file(dir / "b.txt"), "chosen");
        EXPECT_FALSE(FileRead::file(dir / "a.txt"));
        std::filesystem::remove(dir / "b.txt");
    }
}
