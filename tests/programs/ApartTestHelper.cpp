// The program's helper (WorkApart) with kinds of work that play a volume for the tests beside the
// program's own: one that answers, one that never does, one that beats, fails, crashes or waits to
// be stopped. Each writes "asked" to the file named by its input's "log", when there is one. The
// program's removal is held for a test that sets QUILLMERE_TEST_HOLD_AT to N and
// QUILLMERE_TEST_HOLD_WHILE to a file: at its Nth look at an entry, for as long as the file is
// there, beating all the while, once it has made the file's name with ".held" added.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "Platform/Linux/TreeRemoval.h"
#include "Storage/ApartKinds.h"
#include "Storage/StorageCleaner.h"

using namespace quillmere;
using Steady = std::chrono::steady_clock;

namespace {

int* volatile target = nullptr; // volatile, so the compiler cannot see the store is to null

void noteAsked(const nlohmann::json& input) {
    if (const auto log = input.value("log", std::string()); !log.empty()) std::ofstream(log, std::ios::app) << "asked\n";
}

// Waits, silent, until the caller stops it (bounded, so none outlives a test run by much).
void untilStopped(const WorkApart::Child& child, std::chrono::seconds most) {
    for (const auto until = Steady::now() + most; Steady::now() < until && !child.stopped();)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

const WorkApart::Child* holding = nullptr;
int holdAt = 0;
std::string holdWhile;

void holdAtALook(TreeRemoval::Moment moment, int, const char*) {
    static int looks = 0;
    if (moment != TreeRemoval::Moment::looked || ++looks != holdAt) return;
    std::ofstream(holdWhile + ".held") << "held\n";
    for (const auto until = Steady::now() + std::chrono::seconds(60);
         std::filesystem::exists(holdWhile) && Steady::now() < until;) {
        holding->beat();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

int main() {
    WorkApart::Kinds kinds = ApartKinds::all();
    // Tells each of "tell", then answers "answer".
    kinds["answer"] = [](const nlohmann::json& input, const WorkApart::Child& child) {
        noteAsked(input);
        for (const auto& part : input.value("tell", nlohmann::json::array())) child.tell(part.get<std::string>());
        return input.at("answer").get<std::string>();
    };
    // A volume that doesn't answer: nothing heard until the caller stops it, then no answer.
    kinds["silent"] = [](const nlohmann::json& input, const WorkApart::Child& child) -> std::string {
        noteAsked(input);
        if (const auto part = input.value("tell", std::string()); !part.empty()) child.tell(part);
        untilStopped(child, std::chrono::seconds(120));
        throw std::runtime_error("stopped");
    };
    // Beats for "ms" milliseconds, never silent for long, then answers "done".
    kinds["beating"] = [](const nlohmann::json& input, const WorkApart::Child& child) {
        noteAsked(input);
        for (const auto until = Steady::now() + std::chrono::milliseconds(input.at("ms").get<int>()); Steady::now() < until;) {
            child.beat();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::string("done");
    };
    kinds["fail"] = [](const nlohmann::json&, const WorkApart::Child&) -> std::string { throw std::runtime_error("no"); };
    kinds["crash"] = [](const nlohmann::json&, const WorkApart::Child&) {
        *target = 42;
        return std::string("survived");
    };
    // Says it is at work in the file "started", then beats until stopped: "stopped", or after 30 s
    // "never stopped".
    kinds["stoppable"] = [](const nlohmann::json& input, const WorkApart::Child& child) {
        std::ofstream(input.at("started").get<std::string>()) << "at work\n";
        for (const auto until = Steady::now() + std::chrono::seconds(30); Steady::now() < until;) {
            if (child.stopped()) return std::string("stopped");
            child.beat();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::string("never stopped");
    };
    kinds["stopped?"] = [](const nlohmann::json&, const WorkApart::Child& child) {
        return std::string(child.stopped() ? "stopped" : "going");
    };
    // Its open descriptors, each as "number:target", in order.
    kinds["descriptors"] = [](const nlohmann::json&, const WorkApart::Child&) {
        std::string out;
        std::map<int, std::string> open;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            open[std::stoi(entry.path().filename().string())] = std::filesystem::read_symlink(entry.path(), error).string();
        }
        for (const auto& [fd, to] : open) out += std::to_string(fd) + ":" + to + "\n";
        return out;
    };
    kinds[StorageCleaner::kRemove] = [](const nlohmann::json& input, const WorkApart::Child& child) {
        const char* at = std::getenv("QUILLMERE_TEST_HOLD_AT");
        const char* file = std::getenv("QUILLMERE_TEST_HOLD_WHILE");
        if (at && file) {
            holding = &child;
            holdAt = std::atoi(at);
            holdWhile = file;
            TreeRemoval::pause = holdAtALook;
        }
        return StorageCleaner::removeApart(input, child);
    };
    return WorkApart::serve(kinds);
}
