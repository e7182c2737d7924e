// Launches a program on the display of $DISPLAY and prints, in milliseconds from the launch, when
// the first window was mapped and when the screen first showed a non-uniform image (the first
// painted frame; an empty Xvfb screen is one colour, and so is a window mapped before it paints).
//
//   first-frame-timer [--timeout S] [--save PNG] -- PROGRAM ARGS...
//
// Prints "mapped MS painted MS" and ends the program; --save keeps the first painted screen. Meant for a private Xvfb without a window
// manager, where a mapped window shows on the root at once.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStringList>

#include <X11/Xlib.h>

namespace {

bool uniform(const QImage& image) {
    if (image.isNull()) return true;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const auto first = reinterpret_cast<const uint32_t*>(rgb.constScanLine(0))[0];
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (line[x] != first) return false;
    }
    return true;
}

// Whether any child of the root is mapped: an Xvfb without a window manager has none until the
// program maps its own.
bool anyMapped(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
    bool mapped = false;
    for (unsigned int i = 0; i < count && !mapped; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            attributes.width > 100 && attributes.height > 100)
            mapped = true;
    }
    if (children) XFree(children);
    return mapped;
}

} // namespace

int main(int argc, char** argv) {
    double timeout = 20;
    const char* save = nullptr;
    int first = 1;
    for (; first < argc; ++first) {
        if (std::strcmp(argv[first], "--timeout") == 0 && first + 1 < argc) timeout = std::atof(argv[++first]);
        else if (std::strcmp(argv[first], "--save") == 0 && first + 1 < argc) save = argv[++first];
        else if (std::strcmp(argv[first], "--") == 0) { ++first; break; }
        else break;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: first-frame-timer [--timeout S] [--save PNG] -- PROGRAM ARGS...\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!display || !screen) {
        std::fprintf(stderr, "first-frame-timer: no display\n");
        return 1;
    }
    if (!uniform(screen->grabWindow(0).toImage())) {
        std::fprintf(stderr, "first-frame-timer: the screen is not empty before the launch\n");
        return 1;
    }

    QStringList arguments;
    for (int i = first + 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    program.start(QString::fromLocal8Bit(argv[first]), arguments);
    if (!program.waitForStarted(5000)) {
        std::fprintf(stderr, "first-frame-timer: could not start %s\n", argv[first]);
        return 1;
    }
    double mapped = -1, painted = -1;
    QImage frame;
    while (clock.elapsed() < timeout * 1000 && program.state() == QProcess::Running) {
        if (mapped < 0 && anyMapped(display)) mapped = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (mapped >= 0 && !uniform(frame = screen->grabWindow(0).toImage())) {
            painted = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (save) frame.save(QString::fromLocal8Bit(save));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    program.terminate();
    if (!program.waitForFinished(5000)) program.kill();
    XCloseDisplay(display);
    if (painted < 0) {
        std::fprintf(stderr, "first-frame-timer: no painted window within %.0f s\n", timeout);
        return 1;
    }
    std::printf("mapped %.0f painted %.0f\n", mapped, painted);
    return 0;
}
