#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include "support/EndProcess.h"

namespace quillmere::test {

// An X server of the test's own (Xvfb, on a display number it picks itself), with, when asked, a
// tray host: trayer's panel along the top right edge, tinted as the test says. Programs started
// with environment() draw there through Qt's xcb platform. The screen is read with xwd and
// windows are found with xwininfo (trayer, x11-apps, x11-utils). Everything ends with this object.
class VirtualDisplay {
public:
    static constexpr int kPanelHeight = 28;

    explicit VirtualDisplay(QSize size = {800, 240}) {
        for (const char* tool : {"Xvfb", "xwd", "xwininfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                problem_ = std::string(tool) + " is not installed (scripts/install-deps)";
                return;
            }
        // -displayfd: the server takes a free display and prints its number. -noreset: by default
        // the server resets when its last client leaves, and a client still connecting then is
        // dropped; the tests' xwininfo looks come and go all the time while a program starts.
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                       QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!server_.waitForStarted(5000) || !server_.waitForReadyRead(10'000)) {
            problem_ = "Xvfb did not start";
            return;
        }
        bool ok = false;
        const int number = QString::fromUtf8(server_.readLine()).trimmed().toInt(&ok);
        if (!ok) {
            problem_ = "Xvfb printed no display number";
            return;
        }
        name_ = QStringLiteral(":%1").arg(number);
        // The display counts as up once a client got in.
        for (int i = 0; i < 100; ++i) {
            if (!tree().isEmpty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        problem_ = "Xvfb on " + name_.toStdString() + " took no client";
    }

    ~VirtualDisplay() {
        endProcess(tray_);
        endProcess(server_);
    }

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the display runs; otherwise why it does not.
    const std::string& problem() const { return problem_; }

    // For programs drawn here: this display, Qt's xcb platform, no session bus unless the test
    // gives one (a desktop's own StatusNotifier host would take the tray items). "disabled:"
    // rather than none: without an address libdbus starts a bus of its own for the display,
    // which outlives the test.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Starts trayer with a panel of this colour (0xRRGGBB) and waits until its panel is up.
    bool startTray(uint32_t tint) {
        if (!problem_.empty()) return false;
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
            problem_ = "trayer is not installed (scripts/install-deps)";
            return false;
        }
        tray_.setProcessEnvironment(environment());
        const QStringList arguments{
            QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
            QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
            QString::number(kPanelHeight), QStringLiteral("--transparent"), QStringLiteral("true"),
            QStringLiteral("--alpha"), QStringLiteral("0"), QStringLiteral("--tint"),
            QStringLiteral("0x%1").arg(tint, 6, 16, QLatin1Char('0'))};
        // Generous: a loaded machine may take its time. A trayer that ends without its panel (it
        // could not reach the display for a moment) is started again, twice at most.
        int starts = 0;
        for (int i = 0; i < 600; ++i) {
            if (tray_.state() == QProcess::NotRunning) {
                if (++starts > 3) break;
                tray_.start(QStringLiteral("trayer"), arguments);
                tray_.waitForStarted(5000);
            }
            if (tree().contains(QStringLiteral("\"panel\": (\"panel\" \"trayer\")"))) return true;
            // Waiting on the process rather than sleeping notices it ending.
            tray_.waitForFinished(50);
        }
        problem_ = "trayer did not show its panel on " + name_.toStdString() +
                   (tray_.state() == QProcess::NotRunning ? " (it ended): " : ": ") +
                   tray_.readAllStandardError().toStdString();
        return false;
    }

    // Ends the tray host as a crash would.
    void killTray() {
        tray_.kill();
        tray_.waitForFinished(3000);
    }

    // The screen as it is now; null when it could not be read.
    QImage grab() const {
        QProcess xwd;
        xwd.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-display"), name_});
        if (!xwd.waitForFinished(10'000)) return {};
        return fromXwd(xwd.readAllStandardOutput());
    }

    // Where a mapped window of this WM_CLASS instance sits on screen, taking the first whose
    // height lies within the bounds: the tray item is a small one inside the panel, the main
    // window a large one.
    std::optional<QRect> window(const QString& instance, int minHeight, int maxHeight) const {
        static const QRegularExpression line(
            QString::fromLatin1(R"re(^\s*(0x[0-9a-f]+) "[^"]*": \("([^"]*)" "[^"]*"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))re"),
            QRegularExpression::MultilineOption);
        auto matches = line.globalMatch(tree());
        while (matches.hasNext()) {
            const auto m = matches.next();
            if (m.captured(2) != instance) continue;
            const QRect rect(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            if (rect.height() < minHeight || rect.height() > maxHeight) continue;
            if (run({QStringLiteral("-id"), m.captured(1)}).contains(QStringLiteral("Map State: IsViewable"))) return rect;
        }
        return std::nullopt;
    }

private:
    QString tree() const { return run({QStringLiteral("-root"), QStringLiteral("-tree")}); }

    QString run(const QStringList& arguments) const {
        QProcess xwininfo;
        xwininfo.start(QStringLiteral("xwininfo"), arguments + QStringList{QStringLiteral("-display"), name_});
        xwininfo.waitForFinished(10'000);
        return QString::fromUtf8(xwininfo.readAllStandardOutput());
    }

    // A ZPixmap of a 24-bit TrueColor screen, three or four bytes a pixel.
    static QImage fromXwd(const QByteArray& data) {
        auto header = [&](int field) -> uint32_t {
            const auto* p = reinterpret_cast<const unsigned char*>(data.constData()) + 4 * field;
            return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        };
        if (data.size() < 100) return {};
        const uint32_t headerSize = header(0), format = header(2), width = header(4), height = header(5);
        const uint32_t byteOrder = header(7), bitsPerPixel = header(11), bytesPerLine = header(12), colors = header(19);
        const uint32_t bytes = bitsPerPixel / 8;
        const size_t start = size_t(headerSize) + size_t(colors) * 12;
        if (format != 2 || (bytes != 3 && bytes != 4) || bytesPerLine < bytes * width ||
            start + size_t(bytesPerLine) * height > size_t(data.size()))
            return {};
        QImage image(int(width), int(height), QImage::Format_RGB32);
        const auto* pixels = reinterpret_cast<const unsigned char*>(data.constData()) + start;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const unsigned char* p = pixels + size_t(y) * bytesPerLine + size_t(bytes) * x;
                uint32_t rgb = 0;
                for (uint32_t i = 0; i < 3; ++i) rgb |= uint32_t(p[byteOrder == 0 ? i : bytes - 1 - i]) << (8 * i);
                image.setPixel(int(x), int(y), 0xff000000 | rgb);
            }
        return image;
    }

    QProcess server_;
    QProcess tray_;
    QString name_;
    std::string problem_;
};

} // namespace quillmere::test
