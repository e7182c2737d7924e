#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace quillmere::test {

// Runs the event loop until `done` holds or the time is up; whether it held.
// A `done` that runs events itself is not asked again once it held: asking could
// deliver more work and turn it false.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
    if (done()) return true;
    bool held = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            held = true;
            loop.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return held || done();
}

// Runs events until `idle` holds and still holds once the results its workers
// posted on their way out have been delivered (a result may start the next job).
inline bool waitUntilSettled(const std::function<bool()>& idle, int milliseconds = 10000) {
    return waitFor(
        [&] {
            QCoreApplication::processEvents();
            if (!idle()) return false;
            QCoreApplication::processEvents();
            return idle();
        },
        milliseconds);
}

} // namespace quillmere::test
