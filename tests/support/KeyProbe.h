#pragma once

#include <string>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "support/EndProcess.h"
#include "support/VirtualDisplay.h"

namespace quillmere::test {

// tests/programs/KeyProbe.cpp on a display of the test's own: keys are pressed at it with xdotool
// as an X server sends them, and it says what it read and what it did, a line each.
class KeyProbe {
public:
    KeyProbe(const VirtualDisplay& display, const QStringList& arguments)
        : display_(display), bridged_(arguments.value(0) == QLatin1String("--bridge")) {
        process_.setProcessEnvironment(display.environment());
        process_.start(QStringLiteral(QUILLMERE_KEY_PROBE), arguments);
    }
    ~KeyProbe() { endProcess(process_); }
    KeyProbe(const KeyProbe&) = delete;
    KeyProbe& operator=(const KeyProbe&) = delete;

    // Why the keyboard cannot be driven on `display`; empty when it can.
    static std::string missing(const VirtualDisplay& display) {
        if (!display.problem().empty()) return display.problem();
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return "xdotool is not installed (scripts/install-deps --tests)";
        return {};
    }

    // Waits until the program has said `line` (from the line at `from` on) and gives its index,
    // -1 when it has not within ten seconds. Generous: a loaded machine may take its time.
    int waitFor(const QString& line, int from = 0) {
        return waitUntil([&] {
            for (int i = from; i < lines_.size(); ++i)
                if (lines_[i] == line) return i;
            return -1;
        });
    }

    // Waits until the X server has sent `count` presses after line `from`; gives the index of the
    // last, -1 when they did not come.
    int waitForPresses(int count, int from) {
        return waitUntil([&] {
            int seen = 0;
            for (int i = from; i < lines_.size(); ++i)
                if (lines_[i].startsWith(QLatin1String("press ")) && ++seen == count) return i;
            return -1;
        });
    }

    // Presses keys with xdotool: "key Return", "keydown space"…
    void keys(const QStringList& arguments) const {
        QProcess xdotool;
        xdotool.setProcessEnvironment(display_.environment());
        xdotool.start(QStringLiteral("xdotool"), arguments);
        xdotool.waitForFinished(10'000);
    }

    // Presses Shift and waits until the program has read it (through --bridge, until the bridge has
    // handed it on): whatever the keys before it did, the program did it by then. Gives the number
    // of lines read then, -1 when Shift never came.
    int settle() {
        const qsizetype from = lines_.size();
        keys({QStringLiteral("key"), QStringLiteral("shift")});
        const QLatin1String shift = bridged_ ? QLatin1String("handed 50") : QLatin1String("press 50 "); // Shift_L's code
        const int at = waitUntil([&] {
            for (qsizetype i = from; i < lines_.size(); ++i)
                if (lines_[i].startsWith(shift)) return static_cast<int>(i);
            return -1;
        });
        return at < 0 ? -1 : static_cast<int>(lines_.size());
    }

    // The lines from `from` on that say what the program did, not the keys it read.
    QStringList said(int from) const {
        QStringList out;
        for (int i = from; i < lines_.size(); ++i)
            if (!lines_[i].startsWith(QLatin1String("press ")) && !lines_[i].startsWith(QLatin1String("handed ")))
                out << lines_[i];
        return out;
    }

    const QStringList& lines() const { return lines_; }

private:
    template <typename Found>
    int waitUntil(Found found) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (const int at = found(); at >= 0) return at;
            if (clock.elapsed() > 10'000 || process_.state() == QProcess::NotRunning) return -1;
            process_.waitForReadyRead(100);
            while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
        }
    }

    const VirtualDisplay& display_;
    bool bridged_;
    QProcess process_;
    QStringList lines_;
};

} // namespace quillmere::test
