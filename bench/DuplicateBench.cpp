#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../tests/support/TempDir.h"
#include "Platform/Linux/UniqueFd.h"
#include "Storage/StorageScanner.h"

using namespace quillmere;

// The duplicate step of a full analysis: size groups in, groups of identical files out.
//   BM_OrdinaryFiles   8 pairs of 6,000,000-byte photos (hashed whole) and 2 sets of three
//                      120,000,000-byte videos, two copies and one that differs in a byte no
//                      sample covers (sampled, then read whole to confirm): about 800 MB read.
//   BM_SparseImages    two empty 1 TiB images, two empty 20 GiB images, and two 20 GiB images
//                      holding the same 16 MiB in four places.
// Making the files is not timed; after the first pass they are in the page cache. With
// DUPLICATE_BENCH_FOLDER set the files are made there once and kept, so that two builds can be
// timed by turns on one set of files.
namespace {

constexpr uint64_t kPhoto = 6'000'000;
constexpr uint64_t kVideo = 120'000'000;
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kData = uint64_t{4} << 20; // written into each used image four times

// Content that differs from block to block, so that samples at different offsets differ too.
std::string patterned(size_t length, int seed) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>((i / 4096 * 31 + i + static_cast<size_t>(seed)) & 0xFF);
    return text;
}

bool writeAt(const std::string& path, uint64_t offset, const std::string& bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    return fd && ::pwrite(fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                     static_cast<ssize_t>(bytes.size());
}

void resize(const std::string& path, uint64_t length) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (fd) [[maybe_unused]] auto done = ::ftruncate(fd.get(), static_cast<off_t>(length));
}

FileEntry entry(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return FileEntry{.path = path,
                     .name = std::filesystem::path(path).filename().string(),
                     .bytes = static_cast<uint64_t>(st.st_blocks) * 512,
                     .modified = static_cast<double>(st.st_mtim.tv_sec)};
}

struct Fixture {
    std::unique_ptr<test::TempDir> temporary;
    std::string folder;
    StorageScanner::SizeGroups ordinary;
    StorageScanner::SizeGroups sparse;
};

// A file is made only when it is not there at its length yet.
template <typename Make>
std::string file(const std::string& path, uint64_t length, Make make) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || static_cast<uint64_t>(st.st_size) != length) {
        std::filesystem::remove(path);
        make(path);
    }
    return path;
}

const Fixture& fixture() {
    static const Fixture made = [] {
        Fixture f;
        if (const char* kept = std::getenv("DUPLICATE_BENCH_FOLDER"); kept && *kept) {
            f.folder = kept;
        } else {
            f.temporary = std::make_unique<test::TempDir>();
            f.folder = f.temporary->path();
        }
        const std::string ordinary = f.folder + "/ordinary";
        const std::string sparse = f.folder + "/sparse";
        std::filesystem::create_directories(ordinary);
        std::filesystem::create_directories(sparse);

        // Each pair a size group of its own: a group's first twelve files are all that is read.
        for (int pair = 0; pair < 8; ++pair) {
            const uint64_t length = kPhoto + static_cast<uint64_t>(pair);
            for (int copy = 0; copy < 2; ++copy) {
                const std::string path = ordinary + "/photo" + std::to_string(pair) + "-" + std::to_string(copy) + ".jpg";
                f.ordinary[length].push_back(
                    entry(file(path, length, [&](const std::string& p) { writeAt(p, 0, patterned(length, pair)); })));
            }
        }
        for (int set = 0; set < 2; ++set) {
            const uint64_t length = kVideo + static_cast<uint64_t>(set);
            for (int copy = 0; copy < 3; ++copy) {
                const std::string path = ordinary + "/video" + std::to_string(set) + "-" + std::to_string(copy) + ".mov";
                f.ordinary[length].push_back(entry(file(path, length, [&](const std::string& p) {
                    std::string content = patterned(length, 100 + set);
                    if (copy == 2) content[length / 4] ^= 1; // where no sample looks
                    writeAt(p, 0, content);
                })));
            }
        }

        for (const auto& image : {std::pair{"tera", 1024 * kGiB}, std::pair{"twenty", 20 * kGiB}}) {
            const uint64_t length = image.second;
            for (int copy = 0; copy < 2; ++copy)
                f.sparse[length].push_back(entry(file(sparse + "/" + image.first + std::to_string(copy) + ".img", length,
                                                      [&](const std::string& p) { resize(p, length); })));
        }
        const uint64_t used = 20 * kGiB + 1; // a size group of its own
        for (int copy = 0; copy < 2; ++copy)
            f.sparse[used].push_back(entry(file(sparse + "/used" + std::to_string(copy) + ".img", used, [&](const std::string& p) {
                resize(p, used);
                const std::string data = patterned(kData, 7);
                for (uint64_t at : {uint64_t{0}, 3 * kGiB, 10 * kGiB + 12345, 20 * kGiB - kData}) writeAt(p, at, data);
            })));
        return f;
    }();
    return made;
}

void run(benchmark::State& state, const StorageScanner::SizeGroups& groups, size_t expected) {
    for (auto _ : state) {
        const auto found = StorageScanner::duplicates(groups);
        if (found.size() != expected) state.SkipWithError("unexpected groups");
        benchmark::DoNotOptimize(found);
    }
}

void BM_OrdinaryFiles(benchmark::State& state) { run(state, fixture().ordinary, 10); }
void BM_SparseImages(benchmark::State& state) { run(state, fixture().sparse, 3); }

} // namespace

// A fixed number of passes, so that the whole process can be timed too; medians over five runs.
BENCHMARK(BM_OrdinaryFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SparseImages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);
