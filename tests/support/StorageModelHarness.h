#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>

#include "App/Storage/StorageModel.h"
#include "DesignSystem/Confirmer.h"
#include "support/EventLoop.h"
#include "support/ScriptedConfirmer.h"
#include "support/TempDir.h"

namespace quillmere::test {

// Lets events through until every job of the model has ended and every result has landed
// (a landing result may start further jobs).
inline bool settle(StorageModel& model, double seconds = 60) {
    int quiet = 0;
    return waitFor(
        [&] {
            QCoreApplication::processEvents();
            quiet = model.workersIdle() ? quiet + 1 : 0;
            return quiet >= 3;
        },
        static_cast<int>(seconds * 1000));
}

// A storage model over a temporary home, a scripted confirmer and an empty system root (so no
// application of this machine is measured).
struct StorageModelHarness {
    TempDir dir;
    std::string home;
    std::string data; // XDG_DATA_HOME
    std::shared_ptr<ScriptedConfirmer> confirmer = std::make_shared<ScriptedConfirmer>();
    std::unique_ptr<StorageModel> model;

    // `dataHome`, a folder name beside home: XDG_DATA_HOME outside home. Empty: ~/.local/share.
    explicit StorageModelHarness(double commandTimeout = 600, std::shared_ptr<Confirmer> realConfirmer = {},
                                 std::function<Date()> clock = Clock::now, const std::string& dataHome = {})
        : home(std::filesystem::canonical(dir.path()).string() + "/home"),
          data(dataHome.empty() ? home + "/.local/share" : std::filesystem::canonical(dir.path()).string() + "/" + dataHome) {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(dir / "root");
        model = std::make_unique<StorageModel>(StorageModel::Setup{
            .env = Env::make(home, dataHome.empty() ? std::string() : data),
            .confirmer = realConfirmer ? realConfirmer : std::static_pointer_cast<Confirmer>(confirmer),
            .systemRoot = {.path = dir / "root"},
            .commandTimeout = commandTimeout,
            .clock = std::move(clock)});
    }
    ~StorageModelHarness() { model.reset(); } // its workers end before the tree goes

    std::string operator/(const std::string& relative) const { return home + "/" + relative; }
    std::string trash(const std::string& relative = {}) const {
        return data + "/Trash/files" + (relative.empty() ? "" : "/" + relative);
    }
};

} // namespace quillmere::test
