/*
 * Checks how a process is given a tool name and a category from its executable, its name and its
 * arguments. The lookup by name comes first; a server, database, container or AI match ends the
 * search, while a runtime, a build tool or no match lets the arguments refine the result. A
 * separate function recognizes AI applications by the path of their bundle or desktop entry. The
 * expected values depend on the order of these steps and of the needles, so reordering either can
 * change results without any entry being edited.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "Aggregation/DevClassifier.h"

using namespace quillmere;
using DevClassifier::Category;
using DevClassifier::Match;

TEST(DevClassifier, Tables) {
    const auto& table = DevClassifier::executables();
    EXPECT_EQ(table.at("com.docker.backend"), (Match{"Docker", Category::container}));
    EXPECT_EQ(table.at("mlx_lm.server"), (Match{"MLX", Category::ai}));
    EXPECT_EQ(table.at("tsserver"), (Match{"TypeScript", Category::buildTool}));
    for (const auto& [name, match] : table) {
        std::string lowered = name;
        // The cast to unsigned char is required because tolower is undefined for negative values
        // other than EOF, which a plain char may hold.
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(name, lowered) << "names are looked up in lower case";
    }
    // The order of this list is part of its behaviour, since the first needle that matches wins.
    // Checking both ends catches an entry put in front of or behind the rest.
    const auto& hints = DevClassifier::hintNeedles();
    EXPECT_EQ(hints.front(), (DevClassifier::Hint{"vite", {"Vite", Category::server}}));
    EXPECT_EQ(hints.back(), (DevClassifier::Hint{"jekyll", {"Jekyll", Category::server}}));

    // Runs each name to a category and back, so the two conversions must agree. The spelling is
    // case-sensitive: "buildTool" is accepted and "buildtool" is not.
    for (const char* raw : {"runtime", "server", "database", "container", "ai", "buildTool"})
        EXPECT_EQ(DevClassifier::toString(*DevClassifier::categoryFromString(raw)), raw);
    EXPECT_FALSE(DevClassifier::categoryFromString("buildtool"));
    EXPECT_FALSE(DevClassifier::categoryFromString(""));
}

// Each row follows one path through the steps: the executable's file name, then the process name,
// then hints in the arguments, then words that turn a runtime into a server.
TEST(DevClassifier, Classify) {
    using Args = std::optional<std::vector<std::string>>;
    struct Case {
        std::string name;
        std::optional<std::string> path;
        // Absent means that no arguments are known, in which case the result rests on the path and
        // the name alone.
        Args arguments;
        std::optional<Match> expected;
    };
    // Some rows only make sense in pairs. "php-fpm" has its own entry and is a server, but
    // "php-fpm8.2" only fits the prefix rule and becomes plain PHP. With "manage.py" as the eighth
    // entry Python stays a runtime; as the seventh it becomes Django. Words are not bound to that
    // window, as "serve" in ninth place still counts, but they must match whole and in lower case:
    // "server.js" and "Dev" do nothing. Hints go before words, so "ng serve" gives Angular and not
    // a Node server.
    const std::vector<Case> cases{
        // An argument hint names the tool a runtime runs.
        {"node", "/opt/homebrew/bin/node", Args{{"node", "/Users/me/app/node_modules/.bin/vite"}}, Match{"Vite", Category::server}},
        // Prefix rules for versioned executables; an exact name wins over a prefix.
        {"ruby3.3", "/usr/bin/ruby3.3", std::nullopt, Match{"Ruby", Category::runtime}},
        {"php-fpm", "/usr/sbin/php-fpm", std::nullopt, Match{"PHP-FPM", Category::server}},
        {"php-fpm8.2", "/usr/sbin/php-fpm8.2", std::nullopt, Match{"PHP", Category::runtime}},
        {"python3.11", std::nullopt, std::nullopt, Match{"Python", Category::runtime}},
        {"postgres: checkpointer", "/usr/lib/postgresql/15/bin/postgres", std::nullopt, Match{"Postgres", Category::database}},
        {"x", "/usr/local/bin/Node", std::nullopt, Match{"Node", Category::runtime}},
        // The process name is tried when the executable is unknown.
        {"Redis-Server", "/opt/r/bin/rs", std::nullopt, Match{"Redis", Category::database}},
        // A helper is no runtime by name, but an argument can still tell what it is.
        {"node-helper", "/opt/node-helper", Args{{"node-helper", "x.js"}}, std::nullopt},
        {"node-helper", "/opt/node-helper", Args{{"node-helper", "next", "dev"}}, Match{"Next.js", Category::server}},
        // Words make a runtime a server; without a match from the name they do nothing.
        {"node", "/usr/bin/node", Args{{"node", "server.js"}}, Match{"Node", Category::runtime}},
        {"node", "/usr/bin/node", Args{{"node", "server.js", "start"}}, Match{"Node", Category::server}},
        {"node", "/usr/bin/node", Args{{"node", "/usr/local/bin/npm", "run", "dev"}}, Match{"Node", Category::server}},
        {"node", "/usr/bin/node", Args{{"node", "a", "b", "c", "d", "e", "f", "g", "serve"}}, Match{"Node", Category::server}},
        {"node", "/usr/bin/node", Args{{"node", "Dev"}}, Match{"Node", Category::runtime}},
        {"x", "/opt/x", Args{{"x", "x.js", "dev"}}, std::nullopt},
        {"x", "/opt/x", Args{{"x", "vite", "--port", "3000"}}, Match{"Vite", Category::server}},
        // Found-by-name servers, databases, engines and AI runtimes are final.
        {"postgres", "/usr/bin/postgres", Args{{"postgres", "-D", "/vite"}}, Match{"Postgres", Category::database}},
        {"ollama", "/usr/bin/ollama", Args{{"ollama", "serve"}}, Match{"Ollama", Category::ai}},
        // A build tool can be re-read by a hint.
        {"uv", "/usr/bin/uv", Args{{"uv", "run", "uvicorn", "app:app"}}, Match{"Uvicorn", Category::server}},
        // One entry never reaches the hints; only entries 2 to 7 are searched.
        {"vite", "/opt/tool", Args{{"vite"}}, std::nullopt},
        {"python3", "/usr/bin/python3", Args{{"python3", "a", "b", "c", "d", "e", "f", "manage.py"}}, Match{"Python", Category::runtime}},
        {"python3", "/usr/bin/python3", Args{{"python3", "a", "b", "c", "d", "e", "manage.py"}}, Match{"Django", Category::server}},
        // Needles match inside longer words and paths, case-insensitively, first needle first.
        {"node", "/usr/bin/node", Args{{"node", "/srv/NextCloud/x.js"}}, Match{"Next.js", Category::server}},
        {"python3", "/usr/bin/python3", Args{{"python3", "-m", "http.server"}}, Match{"Python http.server", Category::server}},
        {"node", "/usr/bin/node", Args{{"node", "ng", "serve"}}, Match{"Angular", Category::server}},
        {"bash", "/usr/bin/bash", std::nullopt, std::nullopt},
    };
    // The argument count is printed because many rows share the same name and path and could not
    // be told apart otherwise.
    for (const auto& c : cases)
        EXPECT_EQ(DevClassifier::classify(c.name, c.path, c.arguments), c.expected)
            << c.name << " " << c.path.value_or("-") << " " << (c.arguments ? c.arguments->size() : 0);
}

// The path may be a macOS bundle or a Linux desktop entry, and letter case does not matter.
TEST(DevClassifier, AIRuntimes) {
    struct Case { std::optional<std::string> path; std::optional<std::string> expected; };
    // The short name "Jan" has to stand alone, so that "Janitor.app" is not taken for it, while
    // "ollama" is found inside a longer identifier. The GPT4All row matches through its folder, as
    // its file is only called "x.desktop".
    for (const auto& c : std::vector<Case>{{"/Applications/LM Studio.app", "LM Studio"},
                                           {"/Applications/Jan.app", "Jan"},
                                           {"/Applications/Janitor.app", std::nullopt},
                                           {"/usr/share/applications/jan.desktop", "Jan"},
                                           {"/var/lib/flatpak/exports/share/applications/com.ollama.App.desktop", "Ollama"},
                                           {"/opt/GPT4All/x.desktop", "GPT4All"},
                                           {"/x/Msty.desktop", "Msty"},
                                           {"/Applications/Draw Things.app", "Draw Things"},
                                           {"/usr/share/applications/org.gnome.Maps.desktop", std::nullopt},
                                           {std::nullopt, std::nullopt}})
        EXPECT_EQ(DevClassifier::aiRuntime(c.path), c.expected) << c.path.value_or("-");
}
