#pragma once

#include <QString>

#include "App/AppModel.h"
#include "support/TempDir.h"

namespace quillmere::test {

// A model on files in a temporary folder, never the user's own: its history database, settings
// file and an empty root for the running-applications scan; not installed, so nothing is posted.
inline AppModel::Options modelOptionsIn(const TempDir& dir) {
    AppModel::Options options;
    options.historyPath = dir / "history.sqlite";
    options.settingsFile = QString::fromStdString(dir / "Quillmere.conf");
    options.root = FsRoot{dir / "root"};
    options.installed = false;
    options.scheduleUpdateChecks = false; // tests never reach the release site
    options.storage.env = Env::make(dir / "home"); // the storage model never sees the real home
    return options;
}

} // namespace quillmere::test
