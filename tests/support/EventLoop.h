#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace quillmere::test {

// Runs the event loop until `done` holds or the time is up; whether it held.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 10000) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace quillmere::test
