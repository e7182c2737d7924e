/*
 * Works out how light the panel behind the tray items is, so that figureColor() can choose a
 * colour for the figures. On KDE it derives a window luminance from the kdeglobals files; for each
 * followed XEmbed window it grabs the screen pixels and keeps their background luminance. panel()
 * joins both with the desktop's name and the theme's darkness for PanelContrast to choose from.
 * Expose events and theme changes start single-shot timers that end in sample(), and changed()
 * goes out only when a luminance moved.
 */
#include "MenuBar/TrayPanel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QEvent>
#include <QFileSystemWatcher>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "DesignSystem/Theme.h"
#include "Platform/Linux/Env.h"
#include "Platform/Linux/FileRead.h"

namespace quillmere {

namespace {
constexpr size_t kKdeglobalsLimit = 1 << 20;
constexpr double kNoticeable = 0.01; // luminance steps below this are the same panel
} // namespace

TrayPanel::Setup TrayPanel::fromEnvironment(const Env& env) {
    Setup setup{.currentDesktop = env.currentDesktop};
    // The user's own file goes in before those of the system folders, since kdeglobals is ordered
    // most important first.
    setup.kdeglobals.push_back(env.configHome + "/kdeglobals");
    for (const auto& dir : env.configDirs) setup.kdeglobals.push_back(dir + "/kdeglobals");
    return setup;
}

TrayPanel::TrayPanel(QObject* parent) : TrayPanel(fromEnvironment(Env::current()), parent) {}

TrayPanel::TrayPanel(Setup setup, QObject* parent) : QObject(parent), setup_(std::move(setup)) {
    for (QTimer** timer : {&sampleTimer_, &lateSampleTimer_}) {
        *timer = new QTimer(this);
        (*timer)->setSingleShot(true);
        connect(*timer, &QTimer::timeout, this, &TrayPanel::sample);
    }
    // A new scheme may repaint the panel too.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        if (!followed_.empty()) sampleTimer_->start(kSchemeSampleDelay);
    });
    // Outside KDE kdeWindow_ stays empty and files_ null; sampling works without either.
    if (!PanelContrast::isDesktop(setup_.currentDesktop, "KDE")) return;
    readKdeglobals();
    // Plasma replaces the file when its scheme changes, so its folder is watched as well.
    files_ = new QFileSystemWatcher(this);
    for (const auto& path : setup_.kdeglobals) {
        const QString folder = QString::fromStdString(std::filesystem::path(path).parent_path().string());
        if (std::filesystem::is_directory(folder.toStdString())) files_->addPath(folder);
    }
    auto reread = [this] {
        // The folder reports changes to other files in it too, so only a different luminance is
        // passed on.
        const auto before = kdeWindow_;
        readKdeglobals();
        if (kdeWindow_ != before) emit changed();
    };
    connect(files_, &QFileSystemWatcher::directoryChanged, this, reread);
    connect(files_, &QFileSystemWatcher::fileChanged, this, reread);
}

void TrayPanel::readKdeglobals() {
    std::vector<std::string> texts;
    for (const auto& path : setup_.kdeglobals)
        if (auto text = FileRead::file(path, kKdeglobalsLimit)) texts.push_back(std::move(*text));
    kdeWindow_ = PanelContrast::kdeWindowLuminance(texts);
}

PanelContrast::Panel TrayPanel::panel(const QWidget* embedding) const {
    PanelContrast::Panel panel{.currentDesktop = setup_.currentDesktop, .kdeWindow = kdeWindow_,
                               .schemeDark = Theme::shared().isDark()};
    if (embedding)
        for (const auto& f : followed_)
            if (f.embedding == embedding) panel.behind = f.behind;
    return panel;
}

QColor TrayPanel::figureColor(const QWidget* embedding) const {
    return QColor::fromRgb(PanelContrast::color(PanelContrast::choose(panel(embedding))));
}

void TrayPanel::follow(QWidget* embedding) {
    if (!embedding) return;
    // Entries whose widget was destroyed hold a null QPointer and are dropped here.
    std::erase_if(followed_, [](const Followed& f) { return !f.embedding; });
    if (std::any_of(followed_.begin(), followed_.end(), [embedding](const Followed& f) { return f.embedding == embedding; }))
        return;
    followed_.push_back({.embedding = embedding});
    // Expose: the tray has mapped the window (again); its background is now on screen.
    if (QWindow* window = embedding->windowHandle()) {
        // The handle is null until the widget's native window exists, so that must be created
        // before follow() is called, or no expose event reaches the filter.
        window->installEventFilter(this);
        // A window that is already exposed may send no further expose event, so its samples are
        // started here.
        if (window->isExposed()) sampleAfterShowing();
    }
}

void TrayPanel::sampleAfterShowing() {
    // Starting a running timer restarts it, so a quick burst of expose events ends in one early
    // and one late sample.
    sampleTimer_->start(kSampleDelay);
    lateSampleTimer_->start(kLateSampleDelay);
}

bool TrayPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && qobject_cast<QWindow*>(watched) && static_cast<QWindow*>(watched)->isExposed())
        sampleAfterShowing();
    return QObject::eventFilter(watched, event);
}

void TrayPanel::sample() {
    // One signal after the loop: a slot that calls follow() would otherwise change followed_ while
    // it is being walked.
    bool moved = false;
    for (auto& f : followed_) {
        if (!f.embedding || !f.embedding->isVisible()) continue;
        const QWindow* window = f.embedding->windowHandle();
        QScreen* screen = f.embedding->screen();
        if (!window || !window->isExposed() || !screen) continue;
        // The tray paints its own background under the item; our figures cover a small part of it.
        const QImage shot = screen->grabWindow(f.embedding->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (shot.isNull()) continue;
        std::vector<uint32_t> pixels;
        pixels.reserve(static_cast<size_t>(shot.width()) * static_cast<size_t>(shot.height()));
        for (int y = 0; y < shot.height(); ++y) {
            const auto* line = reinterpret_cast<const uint32_t*>(shot.constScanLine(y));
            pixels.insert(pixels.end(), line, line + shot.width());
        }
        const auto behind = PanelContrast::backgroundLuminance(pixels);
        // A skipped step leaves the old value in place, so slow drift still adds up: with 0.500
        // stored, 0.505 is ignored, but a later 0.512 is compared with 0.500 and kept.
        if (!behind || (f.behind && std::abs(*f.behind - *behind) < kNoticeable)) continue;
        f.behind = behind;
        moved = true;
    }
    if (moved) emit changed();
}

} // namespace quillmere

#include "moc_TrayPanel.cpp"
