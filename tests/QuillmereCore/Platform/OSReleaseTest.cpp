/*
 * Checks how os-release text is parsed into fields, and which of two files under a root supplies
 * the pretty name.
 */
#include <gtest/gtest.h>

#include "Platform/Linux/OSRelease.h"
#include "support/TempDir.h"

using namespace quillmere;

TEST(OSRelease, ParsesShellStyleValues) {
    // Escapes inside double quotes are undone and blanks around a bare value are trimmed. An
    // unterminated quote, a lower-case key, an empty key or a line without "=" drops just that
    // line, so these ten lines give five fields.
    auto fields = OSRelease::parse("# comment\n"
                                   "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                   "NAME='Fedora Linux'\n"
                                   "ID=arch\n"
                                   "VARIANT=\"say \\\"hi\\\" \\$HOME\"\n"
                                   "  LOGO=distributor-logo  \n"
                                   "BROKEN=\"unterminated\n"
                                   "lower=ignored\n"
                                   "=nokey\n"
                                   "no equals sign\n");
    EXPECT_EQ(fields, (std::map<std::string, std::string, std::less<>>{{"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
                                                                      {"NAME", "Fedora Linux"},
                                                                      {"ID", "arch"},
                                                                      {"VARIANT", "say \"hi\" $HOME"},
                                                                      {"LOGO", "distributor-logo"}}));
}

TEST(OSRelease, PrettyNameFallsBackToUsrLib) {
    test::TempDir root;
    EXPECT_EQ(OSRelease::prettyName(FsRoot{root.path()}), std::nullopt);
    root.write("usr/lib/os-release", "PRETTY_NAME=\"Vendor OS 3\"\n");
    EXPECT_EQ(OSRelease::prettyName(FsRoot{root.path()}), "Vendor OS 3");
    root.write("etc/os-release", "PRETTY_NAME=\"Local OS 1\"\n");
    EXPECT_EQ(OSRelease::prettyName(FsRoot{root.path()}), "Local OS 1");
    // A blank name in etc is still that file's answer: the result is absent, although usr/lib
    // holds "Vendor OS 3". The fallback seen above needs etc/os-release to be missing.
    root.write("etc/os-release", "PRETTY_NAME=\"  \"\n");
    EXPECT_EQ(OSRelease::prettyName(FsRoot{root.path()}), std::nullopt);
}
