#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <stdlib.h>
#include <unistd.h>

// What every harness shares: the input as text, checks whose failure counts as a finding, and a
// scratch folder for the readers that only take a tree of files.
namespace quillmere::fuzz {

inline std::string_view text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A broken promise of the code under test is a finding as much as a crash: abort so libFuzzer
// keeps the input.
inline void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
}

// A folder of this process's own, emptied before each input and removed at exit: in $TMPDIR, else
// on /dev/shm where it exists, as harnesses write files for every input.
class Scratch {
public:
    static Scratch& instance() {
        // Never destroyed, so the clean-up at exit still finds it.
        static Scratch* scratch = new Scratch;
        return *scratch;
    }
    const std::string& path() const { return path_; }

    void clear() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }

    // Writes `content` at `relative` (folders made as needed). Paths that could leave the
    // folder or that no file system takes are refused; so is anything past a small tree.
    bool write(std::string_view relative, std::string_view content) {
        if (relative.empty() || relative.size() > 200 || relative.front() == '/' ||
            relative.find('\0') != std::string_view::npos)
            return false;
        int depth = 0;
        for (size_t start = 0; start <= relative.size(); ++depth) {
            size_t slash = relative.find('/', start);
            if (slash == std::string_view::npos) slash = relative.size();
            auto part = relative.substr(start, slash - start);
            if (part.empty() || part == "." || part == "..") return false;
            start = slash + 1;
        }
        if (depth > 6) return false;
        const std::filesystem::path file = std::filesystem::path(path_) / std::string(relative);
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return static_cast<bool>(out);
    }

    // "relative/path=value" lines, each written as a file holding the value and a newline, as
    // sysfs shows an attribute. At most 64 files per input.
    void writeLines(std::string_view text, std::string_view under) {
        clear();
        int files = 0;
        size_t pos = 0;
        while (pos < text.size() && files < 64) {
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            pos = end + 1;
            auto eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            std::string relative(under);
            relative.append(line.substr(0, eq));
            if (write(relative, std::string(line.substr(eq + 1)) + "\n")) ++files;
        }
    }

    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/quillmere-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(instance().path_, ec);
        });
    }

    std::string path_;
};

} // namespace quillmere::fuzz
