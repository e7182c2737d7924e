#include "App/Application.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "App/AboutText.h"
#include "App/AppInfo.h"
#include "App/BugReporter.h"
#include "App/IconCache.h"
#include "App/MainMenu.h"
#include "App/MainWindow.h"
#include "App/Organizer/OrganizerModel.h"
#include "App/Storage/StorageModel.h"
#include "App/UpdatePrompts.h"
#include "DesignSystem/ConfirmDialog.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Logo.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "MenuBar/StatusBarController.h"
#include "Settings/AppSettings.h"

namespace quillmere {

namespace {

// The logo mark at the sizes window managers and task switchers ask for.
QIcon logoIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        LogoMark::paint(painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

std::vector<std::string> toStrings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(list.size()));
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

} // namespace

namespace {

// What the model is handed that only the composition root may know of.
AppModel::Options withDialogs(AppModel::Options options) {
    if (!options.storage.confirmer) options.storage.confirmer = std::make_shared<DialogConfirmer>();
    return options;
}

} // namespace

Application::Application(Options options, QObject* parent)
    : QObject(parent),
      model_(std::make_unique<AppModel>(withDialogs(std::move(options.model)))),
      offerCrashReport_(options.offerCrashReport), quitPatience_(options.quitPatience) {
    // Closing the window leaves the program running in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    Symbols::ensureIconTheme();
    IconCache::install();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillmere"), logoIcon()));
    // The user's appearance choice decides the scheme over the desktop's.
    AppSettings& settings = model_->settings();
    const auto applyAppearance = [&settings] {
        const AppearanceMode mode = settings.appearance();
        Theme::shared().setAppearance(mode == AppearanceMode::light  ? Theme::Appearance::light
                                      : mode == AppearanceMode::dark ? Theme::Appearance::dark
                                                                     : Theme::Appearance::system);
    };
    applyAppearance();
    connect(&settings, &AppSettings::appearanceChanged, this, applyAppearance);
    windows_ = new WindowManager(*model_, this);
    connect(windows_, &WindowManager::windowCreated, this, &Application::windowCreated);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Application::stop);
    // Asked without waiting on the bus; the answer may come after the launch.
    tray_ = new TrayHostWatcher(options.trayHost.value_or(TrayHostWatcher::Setup{}), this);
    connect(tray_, &TrayHostWatcher::settled, this, [this] {
        if (launched_ && !hasTray()) showIfUnseen();
    });
    connect(tray_, &TrayHostWatcher::disappeared, this, &Application::showIfUnseen);
}

Application::~Application() {
    stop();
    // Before the model they read, which goes before the children of this object would.
    delete statusBar_;
    statusBar_ = nullptr;
    delete windows_;
    windows_ = nullptr;
}

void Application::windowCreated(MainWindow* window) {
    connect(window, &MainWindow::closing, this, [this] {
        // Without a tray the window was the way to the program: closing it quits (queued, so the
        // close event ends first). Before the bus has answered, the answer reopens it if need be.
        if (tray_->answered() && !tray_->available())
            QMetaObject::invokeMethod(this, &Application::quit, Qt::QueuedConnection);
    });
    new MainMenu(*window, *model_, *windows_,
                 MenuCommands{.about = [this] { showAbout(); },
                              .checkForUpdates = [this] { UpdatePrompts::checkNow(model_->updates(), windows_->window()); },
                              .reportBug = [this] { BugReporter::compose(std::nullopt, windows_->window()); },
                              .openDisclaimer = [this] { openDisclaimer(); },
                              .quit = &Application::quit});
}

void Application::launch(const QStringList& arguments) {
    model_->start();
    // The tray observes a started model.
    statusBar_ = new StatusBarController(
        *model_, [this](std::optional<Page> page) { windows_->showMainWindow(page); }, tray_, this);

    // Until the bus has answered a tray is assumed; without one the window comes up once that is
    // known, so it never waits for the answer.
    const LaunchPlan plan = planLaunch(LaunchArguments::parse(toStrings(arguments)), !tray_->answered() || hasTray());
    bringUp(plan);
    launched_ = true;

    if (offerCrashReport_) {
        AppSettings& settings = model_->settings();
        BugReporter::scheduleCrashOffer(
            {.read = [&settings] { return settings.lastHandledCrashTimestamp(); },
             .write = [&settings](double seconds) { settings.setLastHandledCrashTimestamp(seconds); }},
            this);
    }

    // The welcome is asked for on every launch until its sheet has really been shown (which is
    // when "hasOnboarded" is set): a login launch, or a build without the sheet, does not use it up.
    if (!model_->settings().hasOnboarded()) model_->navigation().setShowWelcome(plan.welcome);
}

void Application::handOver(const QStringList& arguments) {
    bringUp(planLaunch(LaunchArguments::parse(toStrings(arguments)), !tray_->answered() || hasTray()));
}

bool Application::hasTray() const { return tray_->answered() && tray_->available(); }

void Application::showIfUnseen() {
    if (!windows_->window() || !windows_->window()->isVisible()) windows_->showMainWindow();
}

void Application::bringUp(const LaunchPlan& plan) {
    if (plan.page) model_->navigation().setSelectedPage(*plan.page);
    if (plan.openWindow) windows_->showMainWindow();
}

void Application::showAbout() {
    std::unique_ptr<ConfirmDialog> about(ConfirmDialog::about(aboutText(), windows_->window()));
    FocusHandOff::exec(*about);
}

void Application::openDisclaimer() {
    QDesktopServices::openUrl(QUrl(qdata(AppInfo::siteURL("disclaimer.html"))));
}

void Application::quit() { QCoreApplication::quit(); }

void Application::stop() {
    if (stopped_) return;
    stopped_ = true;
    windows_->saveGeometry();
    // Sampling, the closed minutes and the jobs share one deadline; the minute in progress is not saved.
    ended_ = model_->shutdown(quitPatience_);
}

bool Application::finish() {
    stop();
    return ended_;
}

} // namespace quillmere

#include "moc_Application.cpp"
