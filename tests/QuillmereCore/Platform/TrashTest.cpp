#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include <fcntl.h>

#include "Platform/Linux/FileRead.h"
#include "Platform/Linux/Trash.h"
#include "Utilities/PercentEncoding.h"
#include "support/TempDir.h"

using namespace quillmere;
namespace fs = std::filesystem;

TEST(Trash, StoredNamesTakeANumberBeforeTheExtensionAndFitBesideTheirInfo) {
    const std::string long246(242, 'n');     // with ".pdf": 246 bytes, one too many for its info file
    const std::string accented(240, 'e');     // then two-byte characters: the cut must not split one
    struct Case {
        std::string name;
        int number;
        std::string expected;
    };
    for (const auto& c : std::vector<Case>{{"report.pdf", 1, "report.pdf"},
                                           {"report.pdf", 2, "report 2.pdf"},
                                           {"archive.tar.gz", 3, "archive.tar 3.gz"},
                                           {"Makefile", 2, "Makefile 2"},
                                           {".bashrc", 2, ".bashrc 2"},
                                           {"dotted.", 2, "dotted. 2"},
                                           {long246 + ".pdf", 1, long246.substr(0, 241) + ".pdf"},
                                           {long246 + ".pdf", 12, long246.substr(0, 238) + " 12.pdf"},
                                           {accented + "\u00E9\u00E9.txt", 1, accented + ".txt"},
                                           {std::string(255, 'x'), 1, std::string(245, 'x')},
                                           {"a." + std::string(253, 'x'), 1, ("a." + std::string(253, 'x')).substr(0, 245)}})
        EXPECT_EQ(Trash::storedName(c.name, c.number), c.expected) << c.name << " " << c.number;
    EXPECT_EQ(PercentEncoding::encode("/home/u/a b/\u00FC%#?.txt"), "/home/u/a%20b/%C3%BC%25%23%3F.txt");
}

TEST(Trash, ItemsTrashedAtOnceNeverShareAName) {
    test::TempDir dir;
    const std::string home = fs::canonical(dir.path()).string();
    const Env env = Env::make(home, home + "/data");
    constexpr int kThreads = 8;
    std::vector<std::string> folders;
    for (int i = 0; i < kThreads; ++i) {
        folders.push_back(home + "/from" + std::to_string(i));
        dir.write("from" + std::to_string(i) + "/same.txt", std::to_string(i));
    }
    std::vector<Trash::Result> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            UniqueFd parent(::open(folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            results[i] = Trash::moveAt(parent.get(), folders[i], "same.txt", env, 1'700'000'000);
        });
    for (auto& thread : threads) thread.join();

    std::set<std::string> places;
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(results[i].ok()) << results[i].error;
        places.insert(results[i].location);
        // Each info file names the folder its own file came from.
        const auto name = fs::path(results[i].location).filename().string();
        const auto info = FileRead::file(home + "/data/Trash/info/" + name + ".trashinfo").value_or("");
        EXPECT_EQ(FileRead::file(results[i].location), std::to_string(i));
        EXPECT_NE(info.find("Path=" + folders[i] + "/same.txt\n"), std::string::npos) << info;
        EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;
    }
    EXPECT_EQ(places.size(), static_cast<size_t>(kThreads));
    EXPECT_EQ(fs::status(home + "/data/Trash").permissions() & fs::perms::all, fs::perms::owner_all);
}
