/*
 * Checks how a folder, or a process with its working directory and arguments, is mapped to the
 * root of the project it belongs to, and how that root is named for display. Most tests run a
 * detector on a made-up set of paths whose lookups are counted, which makes limits and caching
 * visible; two use real temporary folders. The search climbs from the folder to the nearest marker
 * and may then widen to a repository a few levels higher. Answers are remembered, including
 * negative ones, until the detector is told to forget them.
 */
#include <gtest/gtest.h>

#include <set>

#include "Aggregation/ProjectDetector.h"
#include "support/TempDir.h"

using namespace quillmere;

namespace {

// A detector over a made-up tree: a set of existing paths, listings derived from it.
struct FakeTree {
    // Only the paths written here exist. Their parent folders are neither reported as existing nor
    // listed, unless they are added themselves.
    std::set<std::string> paths;
    int existsCalls = 0;
    std::vector<std::string> remote;

    // The callbacks hold a pointer to this tree, so it must stay in place and outlive the
    // detector. In return, later changes to the paths are seen by a detector that already exists.
    ProjectDetector detector(const std::string& home) {
        return ProjectDetector(
            home,
            [this](const std::string& p) {
                // An unchanged count between two queries is the evidence that the second was
                // answered from the cache.
                ++existsCalls;
                return paths.contains(p);
            },
            [this](const std::string& folder) {
                std::vector<std::string> names;
                // Keeps direct children only: for "/home/me/code/ios" it yields "App.xcodeproj",
                // while "sub/.git" is skipped because another slash follows.
                for (const auto& p : paths)
                    if (p.starts_with(folder + "/") && p.find('/', folder.size() + 1) == std::string::npos)
                        names.push_back(p.substr(folder.size() + 1));
                return names;
            },
            [this] { return remote; });
    }
};

} // namespace

TEST(ProjectDetector, MarkersAreTheSharedList) {
    // Compares addresses and not contents, so a second list with equal entries would fail; both
    // classes must share one object.
    EXPECT_EQ(&ProjectDetector::markers, &ProjectMarkers::markers);
}

// Covers the climb to the nearest marker (at most 12 folders, counting the first), the widening to
// a ".git" at most 4 levels above it, and the places where no project is accepted.
TEST(ProjectDetector, Roots) {
    FakeTree tree;
    // The markers directly in the home folder are traps. "lone/web" lies only 3 levels below
    // "/home/me/.git", within reach of widening, and must still keep its own root. The markers in
    // "/var/www/site" and ".config/app" must be ignored because of where they are.
    tree.paths = {"/home/me/code/shop/.git", "/home/me/code/shop/web/package.json",
                  "/home/me/code/lone/web/package.json", "/home/me/code/ios/App.xcodeproj",
                  "/home/me/code/ios/sub/.git", "/home/me/code/mono/.git", "/home/me/code/mono/a/b/c/d/Cargo.toml",
                  "/home/me/code/far/.git", "/home/me/code/far/a/b/c/d/e/go.mod", "/home/me/.git",
                  "/home/me/package.json", "/home/me/.config/app/package.json", "/var/www/site/composer.json",
                  "/home/me/deep/pyproject.toml", "/mnt/remote/proj/.git", "/srv/.git", "/srv/x/y/z/w/v/Gemfile"};
    // Everything below this mount is refused, even though the tree has a ".git" there.
    tree.remote = {"/mnt/remote"};
    auto detector = tree.detector("/home/me");
    std::string deep = "/home/me/deep";
    for (int i = 0; i < 11; ++i) deep += "/d";

    struct Case { std::string folder; std::optional<std::string> root; };
    for (const auto& c : std::vector<Case>{
             {"/home/me/code/shop/web/src", "/home/me/code/shop"},  // widened to the repository
             {"/home/me/code/lone/web/src", "/home/me/code/lone/web"},
             {"/home/me/code/ios", "/home/me/code/ios"},           // a project file is never widened
             {"/home/me/code/ios/sub", "/home/me/code/ios/sub"},   // ".git" widens, but ios has none
             {"/home/me/code/mono/a/b/c/d", "/home/me/code/mono"}, // 4 levels up
             {"/home/me/code/far/a/b/c/d/e", "/home/me/code/far/a/b/c/d/e"}, // 5 levels up is too far
             {"/srv/x/y/z/w/v", "/srv/x/y/z/w/v"},                 // ".git" 5 levels up
             {deep, "/home/me/deep"},                              // 11 levels: the 12th folder holds it
             {deep + "/d", std::nullopt},                          // 12 levels below the marker
             {"/home/me", std::nullopt},                           // the home folder itself
             {"/home/me/", std::nullopt},
             {"/home/me/Documents", std::nullopt},                 // the walk stops before home's marker
             {"/home/me/.config/app", std::nullopt},
             {"/var/www/site", std::nullopt},
             {"/usr/src/linux", std::nullopt},
             {"/", std::nullopt},
             {"/mnt/remote/proj", std::nullopt},                   // network or FUSE mount
             {"relative/path", std::nullopt},
         })
        EXPECT_EQ(detector.projectRoot(c.folder), c.root) << c.folder;
}

// Different spellings of a folder must share one cache entry, and an answer stays in force until
// it is invalidated, even when the files change.
TEST(ProjectDetector, CacheStandardFormAndInvalidate) {
    FakeTree tree;
    tree.paths = {"/home/me/code/tool/package.json"};
    auto detector = tree.detector("/home/me");
    EXPECT_EQ(detector.projectRoot("/home/me/code/tool/src"), "/home/me/code/tool");
    int calls = tree.existsCalls;
    // The home sign, the dot, the doubled slash and the trailing slash are all reduced before the
    // lookup, giving "/home/me/code/tool/src" as in the first query.
    EXPECT_EQ(detector.projectRoot("~/code/./tool//src/"), "/home/me/code/tool") << "same folder, same entry";
    EXPECT_EQ(detector.projectRoot("/home/me/code/tool/src/lib/.."), "/home/me/code/tool");
    EXPECT_EQ(tree.existsCalls, calls) << "answered from the cache";

    EXPECT_FALSE(detector.projectRoot("/home/me/code/other"));
    calls = tree.existsCalls;
    // The detector would find this marker if it looked again, so the next negative answer can only
    // come from the cache.
    tree.paths.insert("/home/me/code/other/go.mod");
    EXPECT_FALSE(detector.projectRoot("/home/me/code/other")) << "a negative answer is remembered";
    EXPECT_EQ(tree.existsCalls, calls);
    detector.invalidate();
    EXPECT_EQ(detector.projectRoot("/home/me/code/other"), "/home/me/code/other");

    EXPECT_EQ(ProjectDetector::standardize("~", "/home/me"), "/home/me");
    // A ".." at the root has no effect: "a" is entered and left, the second ".." stays at "/", and
    // "b" and "c" remain.
    EXPECT_EQ(ProjectDetector::standardize("/a/../../b/./c/", "/h"), "/b/c");
    // Only the plain home sign is expanded; another user's home is left as written.
    EXPECT_EQ(ProjectDetector::standardize("~user/x", "/h"), "~user/x");
}

// The working directory is asked first. Only if it yields no project are the arguments after the
// program tried, and of those only absolute paths outside certain folders.
TEST(ProjectDetector, ProjectOfAProcess) {
    FakeTree tree;
    // The last three paths have markers of their own, so a rejection in the cases below comes from
    // the location and not from a missing marker. "/usrdata" is refused because it begins with
    // "/usr".
    tree.paths = {"/home/me/code/tool/package.json", "/home/me/code/web/package.json",
                  "/opt/homebrew/lib/x/package.json", "/home/me/code/dep/node_modules/y/package.json",
                  "/usrdata/proj/.git"};
    auto detector = tree.detector("/home/me");
    using Args = std::optional<std::vector<std::string>>;
    struct Case { std::optional<std::string> cwd; Args arguments; std::optional<std::string> expected; };
    // In the third row the home folder yields no project, so the argument decides. In the row with
    // a flag, the relative script and the flag are passed over and the later absolute path is
    // used.
    for (const auto& c : std::vector<Case>{
             {"/home/me/code/web", Args{{"node", "/home/me/code/tool/run.js"}}, "/home/me/code/web"},
             {std::nullopt, Args{{"node", "/home/me/code/tool/run.js"}}, "/home/me/code/tool"},
             {"/home/me", Args{{"node", "/home/me/code/tool/run.js"}}, "/home/me/code/tool"},
             {std::nullopt, Args{{"/home/me/code/tool/bin/x"}}, std::nullopt}, // the program is never used
             {std::nullopt, Args{{"node", "/opt/homebrew/lib/x/a.js"}}, std::nullopt},
             {std::nullopt, Args{{"node", "/home/me/code/dep/node_modules/y/a.js"}}, std::nullopt},
             {std::nullopt, Args{{"node", "/usrdata/proj/a.js"}}, std::nullopt}, // a plain prefix test
             {std::nullopt, Args{{"node", "relative/a.js", "--flag", "/home/me/code/web/s.js"}}, "/home/me/code/web"},
             {std::nullopt, std::nullopt, std::nullopt},
         })
        EXPECT_EQ(detector.project(c.cwd, c.arguments), c.expected) << c.cwd.value_or("-");
}

TEST(ProjectDetector, RealFolders) {
    test::TempDir dir;
    dir.write("home/code/shop/.git/HEAD", "ref: refs/heads/main\n");
    dir.write("home/code/shop/web/package.json", "{}");
    dir.mkdir("home/code/shop/web/src");
    dir.mkdir("home/code/App/Thing.xcworkspace");
    // The empty callbacks leave the detector to its own access to the disk. The mount list is
    // still replaced by an empty one, so the mounts of the machine running the test cannot exclude
    // the temporary folder.
    ProjectDetector detector(dir / "home", {}, {}, [] { return std::vector<std::string>{}; });
    EXPECT_EQ(detector.projectRoot(dir / "home/code/shop/web/src"), dir / "home/code/shop");
    EXPECT_EQ(detector.projectRoot(dir / "home/code/App"), dir / "home/code/App");
    EXPECT_FALSE(detector.projectRoot(dir / "home/code/missing"));
}

// A folder named like a version or a commit hash says little, so the name in its package.json is
// used or, failing that, the parent folder's name is put in front.
TEST(ProjectDetector, DisplayNames) {
    test::TempDir dir;
    dir.write("code/web/1.0.0/package.json", R"({"name": "acme-web", "version": "1.0.0"})");
    // An empty name, a document that is not an object and invalid JSON must all end in the
    // fallback, such as "shop 2.4.1", and not in an error.
    dir.write("code/shop/2.4.1/package.json", R"({"name": ""})");
    dir.write("code/bad/v3.2/package.json", R"(["name"])");
    dir.write("code/broken/0.9.1-beta/package.json", "{ not json");
    dir.mkdir("code/tool/a3f9c2e81b7d");
    dir.mkdir("code/tool/V1.2");

    struct Case { std::string root; std::string name; };
    // The near misses fix the patterns. A hash is lower-case hex and 9 digits are too few, while
    // 12 suffice; a version needs more than a single number, and its prefix is a small "v".
    // Several of these folders are never created, so the name comes from the path text alone.
    for (const auto& c : std::vector<Case>{{dir / "code/my-app", "my-app"},
                                           {dir / "code/web/1.0.0", "acme-web"},
                                           {dir / "code/shop/2.4.1", "shop 2.4.1"},
                                           {dir / "code/bad/v3.2", "bad v3.2"},
                                           {dir / "code/broken/0.9.1-beta", "broken 0.9.1-beta"},
                                           {dir / "code/tool/a3f9c2e81b7d", "tool a3f9c2e81b7d"},
                                           {dir / "code/tool/V1.2", "V1.2"},
                                           {dir / "code/tool/1", "1"},
                                           {dir / "code/tool/1.2.x", "1.2.x"},
                                           {dir / "code/tool/a3f9c2e81", "a3f9c2e81"},
                                           {dir / "code/tool/A3F9C2E81B7D", "A3F9C2E81B7D"},
                                           {dir / "code/tool/2.0+build.5", "tool 2.0+build.5"}})
        EXPECT_EQ(ProjectDetector::displayName(c.root), c.name) << c.root;
}
