/*
 * Pins how an update manifest is handled, from JSON text to download address. `decode` turns the
 * text into an `UpdateInfo` or `nullopt`, `versionParts` splits a version into the numbers that
 * `isNewer` orders by, and `downloadURL` resolves the file against a site root. Each test runs a
 * table through one of these steps, and every failure message carries the input, so a broken row
 * can be told from its neighbours.
 */
#include <gtest/gtest.h>

#include "Updates/UpdateInfo.h"

using namespace quillmere;

namespace {
const std::string kSite = "https://quillmere.app/";

// Fills in only the two fields `decode` requires; the default path lets the version tests leave
// the file out.
UpdateInfo release(const std::string& version, const std::string& file = "downloads/Quillmere.AppImage") {
    return UpdateInfo{.version = version, .file = file};
}
} // namespace

TEST(UpdateInfo, Decode) {
    EXPECT_EQ(UpdateInfo::decode(R"({"version":"1.4.2","file":"downloads/q.AppImage","notes":"Faster.",)"
                                 R"("minimumMacOS":"15.0","extra":[1,2]})"),
              (UpdateInfo{.version = "1.4.2", .file = "downloads/q.AppImage", .notes = "Faster.",
                          .minimumMacOS = "15.0"}));
    // Null in an optional key counts as the key being absent, so the result equals one with
    // `notes` never set. The unknown key `extra` above is likewise ignored.
    EXPECT_EQ(UpdateInfo::decode(R"({"version":"2","file":"f","notes":null})"),
              (UpdateInfo{.version = "2", .file = "f"}));

    for (const char* unreadable : {
             R"({"version":"1.4"})",                        // no file
             R"({"file":"f"})",                             // no version
             R"({"version":1.4,"file":"f"})",               // a number where a string belongs
             R"({"version":"1.4","file":"f","notes":5})",   // optional, but of the wrong type
             R"({"version":"1.4","file":null})",            // a required key may not be null
             R"(["1.4","f"])",                              // not an object
             "<!DOCTYPE html><html><body>404 Not Found</body></html>",
             "",
         })
        EXPECT_EQ(UpdateInfo::decode(unreadable), std::nullopt) << unreadable;
}

// Empty pieces between dots are dropped, but a piece that has text and no leading digit counts as
// 0. That is why "" gives no parts while "beta" gives one.
TEST(UpdateInfo, VersionParts) {
    struct Case { std::string version; std::vector<int64_t> parts; };
    for (const auto& c : std::vector<Case>{
             {"1.4.2", {1, 4, 2}},
             {"v1.3", {1, 3}},
             {"2.0-beta", {2, 0}},
             {"1.2b3", {1, 2}}, // a pre-release suffix does not run into the number
             {"1..3", {1, 3}},
             {"", {}},
             {"beta", {0}},
             {"1.99999999999999999999", {1, 0}}, // too large for 64 bits
         })
        EXPECT_EQ(UpdateInfo::versionParts(c.version), c.parts) << c.version;
}

// Parts are compared as numbers from the left, with missing ones taken as 0. "1.10" beats "1.9"
// because 10 > 9, and "1.3b1" becomes {1, 3}, which loses to {1, 3, 1} at the third part.
TEST(UpdateInfo, IsNewer) {
    struct Case { std::string manifest; std::string installed; bool newer; };
    for (const auto& c : std::vector<Case>{
             {"1.4", "1.4.0", false},
             {"1.4.0", "1.4", false},
             {"1.10", "1.9", true},
             {"1.9", "1.10", false},
             {"0.0.1", "0", true}, // the installed version could not be read
             {"1.4", "1.4", false},
             {"1.4.1", "1.4", true},
             {"1.3b1", "1.3.1", false}, // a pre-release of 1.3 is not newer than 1.3.1
             {"2.0-beta", "1.9.9", true},
         })
        EXPECT_EQ(release(c.manifest).isNewer(c.installed), c.newer) << c.manifest << " over " << c.installed;
}

TEST(UpdateInfo, DownloadOnlyOverHttpsOnTheSiteHost) {
    struct Case { std::string file; std::optional<std::string> url; };
    for (const auto& c : std::vector<Case>{
             {"downloads/Quillmere-1.4.AppImage", "https://quillmere.app/downloads/Quillmere-1.4.AppImage"},
             {"/downloads/q.AppImage", "https://quillmere.app/downloads/q.AppImage"},
             {"https://quillmere.app/q.AppImage", "https://quillmere.app/q.AppImage"},
             {"http://quillmere.app/q.AppImage", std::nullopt},
             {"https://mirror.example/q.AppImage", std::nullopt},
             {"//mirror.example/q.AppImage", std::nullopt},             // keeps https, changes host
             {"https://quillmere.app@mirror.example/q", std::nullopt},  // user part, not the host
             {"ftp://quillmere.app/q.AppImage", std::nullopt},
             {"file:///tmp/q.AppImage", std::nullopt},
             {"bogus:thing", std::nullopt},
         })
        EXPECT_EQ(release("2.0", c.file).downloadURL(kSite), c.url) << c.file;

    // Any site root works, a local test server's included.
    EXPECT_EQ(release("2.0", "downloads/q").downloadURL("https://127.0.0.1:4443/"),
              "https://127.0.0.1:4443/downloads/q");
    // A site root that can't be parsed gives no address, even for a plain relative file.
    EXPECT_EQ(release("2.0", "q").downloadURL("not a url"), std::nullopt);
}
