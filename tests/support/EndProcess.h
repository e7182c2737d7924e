#pragma once

#include <QProcess>

namespace quillmere::test {

// Asks a child to end (SIGTERM), and kills it when it has not within `grace` milliseconds.
inline void endProcess(QProcess& process, int grace = 3000) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(grace)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace quillmere::test
