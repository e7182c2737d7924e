/*
 * Checks that random UUIDs have the version 4 layout and that text and value convert both ways.
 * Parsing takes either case; output is upper case.
 */
#include <gtest/gtest.h>

#include "Utilities/UUID.h"

using namespace quillmere;

TEST(UUID, RandomIsVersion4InUpperCase) {
    UUID a = UUID::random(), b = UUID::random();
    EXPECT_NE(a, b);
    std::string text = a.string();
    ASSERT_EQ(text.size(), 36u);
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(text[i], '-');
        else EXPECT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F')) << text;
    }
    EXPECT_EQ(text[14], '4');
    // The top two bits of this digit are fixed at binary 10, which leaves 8, 9, A or B.
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;
    EXPECT_EQ(UUID::parse(text), a);
}

TEST(UUID, Parse) {
    auto upper = UUID::parse("845C1910-612A-4B4D-8C4C-6F18DA20464C");
    ASSERT_TRUE(upper);
    EXPECT_EQ(UUID::parse("845c1910-612a-4b4d-8c4c-6f18da20464c"), upper);
    EXPECT_EQ(upper->string(), "845C1910-612A-4B4D-8C4C-6F18DA20464C");
    // The fifth entry has the right length and characters but a hyphen one place early, so
    // positions must be checked too.
    for (const char* bad : {"", "845C1910612A4B4D8C4C6F18DA20464C", "845C1910-612A-4B4D-8C4C-6F18DA20464",
                            "845C1910-612A-4B4D-8C4C-6F18DA20464CC", "845C191-0612A-4B4D-8C4C-6F18DA20464C",
                            "G45C1910-612A-4B4D-8C4C-6F18DA20464C", "{45C1910-612A-4B4D-8C4C-6F18DA20464}"})
        EXPECT_FALSE(UUID::parse(bad)) << bad;
}
