/*
 * Recognises development tools and local AI runtimes from what a process listing gives: name, path
 * and arguments. Two fixed tables drive it, one keyed by executable name and one of text fragments
 * looked for in the arguments. classify tries the name first and lets the arguments refine only a
 * runtime, a build tool or an unknown program. The tables are built on first use and not changed
 * afterwards, so the references and pointers handed out stay valid while the program runs.
 */
#include "Aggregation/DevClassifier.h"
#include "Utilities/Ascii.h"
#include "Utilities/PathComponents.h"

#include <array>

namespace quillmere::DevClassifier {

namespace {

// The key must already be lower case, since the look-up is exact. The pointer refers into the
// static table and is null for an unknown name.
const Match* row(const std::string& executable) {
    const auto& table = executables();
    auto it = table.find(executable);
    return it == table.end() ? nullptr : &it->second;
}

// The order must match the Category enumerators: toString indexes this array by the enum value and
// categoryFromString casts the index back. "ai" sits at index 4, the value of Category::ai. A new
// category needs its name in the same position.
constexpr std::array<std::string_view, 6> categoryNames{"runtime", "server", "database", "container", "ai", "buildTool"};

} // namespace

std::string toString(Category category) { return std::string(categoryNames[static_cast<size_t>(category)]); }

// The comparison is exact and case-sensitive, so "buildTool" is found while "buildtool" gives
// nullopt.
std::optional<Category> categoryFromString(std::string_view text) {
    for (size_t i = 0; i < categoryNames.size(); ++i)
        if (categoryNames[i] == text) return static_cast<Category>(i);
    return std::nullopt;
}

// Keys have to be lower case because classify lowercases the name before looking it up. The rows
// for python, postgres, php, ruby and node also serve as targets of the prefix rules there.
const std::unordered_map<std::string, Match>& executables() {
    using C = Category;
    static const std::unordered_map<std::string, Match> table{
        {"node", {"Node", C::runtime}},
        {"bun", {"Bun", C::runtime}},
        {"deno", {"Deno", C::runtime}},
        {"python", {"Python", C::runtime}},
        {"python3", {"Python", C::runtime}},
        {"uv", {"uv", C::buildTool}},
        {"uvicorn", {"Uvicorn", C::server}},
        {"gunicorn", {"Gunicorn", C::server}},
        {"poetry", {"Poetry", C::buildTool}},
        {"ruby", {"Ruby", C::runtime}},
        {"puma", {"Puma", C::server}},
        {"rails", {"Rails", C::server}},
        {"php", {"PHP", C::runtime}},
        {"php-fpm", {"PHP-FPM", C::server}},
        {"frankenphp", {"FrankenPHP", C::server}},
        {"java", {"Java", C::runtime}},
        {"gradle", {"Gradle", C::buildTool}},
        {"mvn", {"Maven", C::buildTool}},
        {"go", {"Go", C::buildTool}},
        {"air", {"Go (air)", C::server}},
        {"cargo", {"Cargo", C::buildTool}},
        {"rustc", {"Rust", C::buildTool}},
        {"rust-analyzer", {"rust-analyzer", C::buildTool}},
        {"dotnet", {".NET", C::runtime}},
        {"elixir", {"Elixir", C::runtime}},
        {"beam.smp", {"Erlang/Elixir", C::runtime}},
        {"postgres", {"Postgres", C::database}},
        {"mysqld", {"MySQL", C::database}},
        {"mariadbd", {"MariaDB", C::database}},
        {"redis-server", {"Redis", C::database}},
        {"valkey-server", {"Valkey", C::database}},
        {"mongod", {"MongoDB", C::database}},
        {"memcached", {"Memcached", C::database}},
        {"clickhouse", {"ClickHouse", C::database}},
        {"meilisearch", {"Meilisearch", C::database}},
        {"nginx", {"nginx", C::server}},
        {"httpd", {"Apache", C::server}},
        {"caddy", {"Caddy", C::server}},
        {"docker", {"Docker", C::container}},
        {"com.docker.backend", {"Docker", C::container}},
        {"colima", {"Colima", C::container}},
        {"limactl", {"Lima", C::container}},
        {"podman", {"Podman", C::container}},
        {"orbstack", {"OrbStack", C::container}},
        {"ollama", {"Ollama", C::ai}},
        {"llama-server", {"llama.cpp", C::ai}},
        {"llama-cli", {"llama.cpp", C::ai}},
        {"llamafile", {"llamafile", C::ai}},
        {"lms", {"LM Studio", C::ai}},
        {"koboldcpp", {"KoboldCpp", C::ai}},
        {"whisper-server", {"whisper.cpp", C::ai}},
        {"mlx_lm.server", {"MLX", C::ai}},
        {"hugo", {"Hugo", C::server}},
        {"jekyll", {"Jekyll", C::server}},
        {"tsserver", {"TypeScript", C::buildTool}},
    };
    return table;
}

// Order decides when several fragments occur: a command line holding both "vite" and "storybook"
// is reported as Vite. A needle with a space, such as "ng serve", can span two arguments because
// classify joins them with single spaces.
const std::vector<Hint>& hintNeedles() {
    using C = Category;
    static const std::vector<Hint> hints = [] {
        std::vector<Hint> list{
            {"vite", {"Vite", C::server}},
            {"next", {"Next.js", C::server}},
            {"nuxt", {"Nuxt", C::server}},
            {"astro", {"Astro", C::server}},
            {"webpack", {"webpack", C::server}},
            {"remix", {"Remix", C::server}},
            {"svelte-kit", {"SvelteKit", C::server}},
            {"storybook", {"Storybook", C::server}},
            {"nodemon", {"nodemon", C::server}},
            {"ts-node", {"ts-node", C::runtime}},
            {"tsx", {"tsx", C::runtime}},
            {"expo", {"Expo", C::server}},
            {"react-scripts", {"Create React App", C::server}},
            {"ng serve", {"Angular", C::server}},
            {"wrangler", {"Wrangler", C::server}},
            {"artisan", {"Laravel", C::server}},
            {"queue:work", {"Laravel queue", C::server}},
            {"manage.py", {"Django", C::server}},
            {"flask", {"Flask", C::server}},
            {"uvicorn", {"Uvicorn", C::server}},
            {"fastapi", {"FastAPI", C::server}},
            {"jupyter", {"Jupyter", C::server}},
            {"streamlit", {"Streamlit", C::server}},
            {"gradio", {"Gradio", C::server}},
            {"http.server", {"Python http.server", C::server}},
            {"celery", {"Celery", C::server}},
            {"mlx_lm", {"MLX", C::ai}},
            {"mlx-lm", {"MLX", C::ai}},
            {"vllm", {"vLLM", C::ai}},
            {"text-generation", {"text-generation", C::ai}},
            {"comfyui", {"ComfyUI", C::ai}},
            {"transformers", {"Transformers", C::ai}},
            {"llama_cpp", {"llama.cpp", C::ai}},
            {"open-webui", {"Open WebUI", C::ai}},
            {"gradle", {"Gradle", C::buildTool}},
            {"spring", {"Spring", C::server}},
            {"rails server", {"Rails", C::server}},
            {"jekyll", {"Jekyll", C::server}},
        };
        // The needles are searched in lowercased text, so one with a capital letter would never be
        // found.
        for (auto& hint : list) hint.needle = Ascii::lowercased(hint.needle);
        return list;
    }();
    return hints;
}

// Works in three stages: a match by name, then a hint from the arguments that replaces it, then a
// bare command word that turns a matched tool into a server.
std::optional<Match> classify(std::string_view name, const std::optional<std::string>& path,
                              const std::optional<std::vector<std::string>>& arguments) {
    // The path's last component is preferred to the reported name, which serves only when there is
    // no path or the path's component has no row.
    const std::string executable = Ascii::lowercased(path ? lastComponent(*path) : name);

    std::optional<Match> match;
    // Exact rows come before prefixes, so "python3" uses its own row while "python3.12" falls
    // through to the "python" prefix. The prefix branches dereference row() unchecked and
    // therefore need those five keys to remain in executables(). Names starting with "node" that
    // contain "helper" are left unmatched here.
    if (const Match* m = row(executable)) match = *m;
    else if (const Match* byName = row(Ascii::lowercased(name))) match = *byName;
    else if (executable.starts_with("python")) match = *row("python");
    else if (executable.starts_with("postgres")) match = *row("postgres");
    else if (executable.starts_with("php")) match = *row("php");
    else if (executable.starts_with("ruby")) match = *row("ruby");
    else if (executable.starts_with("node") && executable.find("helper") == std::string::npos) match = *row("node");

    if (!arguments) return match;
    // Fewer than two entries means there is nothing after the program itself to look at.
    const auto& args = *arguments;
    // Servers, databases, container engines and AI runtimes found by name are final.
    if (args.size() < 2 || (match && match->category != Category::runtime && match->category != Category::buildTool))
        return match;

    std::string joined;
    // Starts at 1 so that the program's own path cannot trigger a hint, and stops after six
    // arguments. For {"node", "/w/node_modules/.bin/vite", "--port", "5173"} the text becomes
    // "/w/node_modules/.bin/vite --port 5173", which yields Vite as a server.
    for (size_t i = 1; i < args.size() && i <= 6; ++i) {
        if (i > 1) joined.push_back(' ');
        joined.append(args[i]);
    }
    joined = Ascii::lowercased(joined);
    // A hint replaces both kind and category, and it also applies when the name matched nothing,
    // so an unknown launcher can still be classified by its arguments.
    for (const auto& hint : hintNeedles())
        if (joined.find(hint.needle) != std::string::npos) return hint.match;

    // Reached only without a hint. The word must be a whole argument in lower case, and here the
    // full list is searched, not just six. {"cargo", "run"} keeps the kind "Cargo" but changes
    // from buildTool to server.
    if (match) {
        for (size_t i = 1; i < args.size(); ++i) {
            const auto& word = args[i];
            if (word == "dev" || word == "serve" || word == "start" || word == "run") {
                match->category = Category::server;
                break;
            }
        }
    }
    return match;
}

// The tests run on a lowercased copy, and the first that succeeds decides. Jan is matched by the
// whole file name at the end, because those three letters would turn up inside many unrelated
// paths.
std::optional<std::string> aiRuntime(const std::optional<std::string>& bundlePath) {
    if (!bundlePath) return std::nullopt;
    const std::string p = Ascii::lowercased(*bundlePath);
    if (p.find("lm studio") != std::string::npos) return "LM Studio";
    if (p.find("ollama") != std::string::npos) return "Ollama";
    // Application keys are desktop files here; ".app" keeps meaning for a key from elsewhere.
    if (p.ends_with("/jan.app") || p.ends_with("/jan.desktop")) return "Jan";
    if (p.find("gpt4all") != std::string::npos) return "GPT4All";
    if (p.find("msty") != std::string::npos) return "Msty";
    if (p.find("draw things") != std::string::npos) return "Draw Things";
    return std::nullopt;
}

} // namespace quillmere::DevClassifier
