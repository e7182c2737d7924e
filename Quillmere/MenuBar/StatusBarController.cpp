#include "MenuBar/StatusBarController.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include "App/AppModel.h"
#include "App/BugReporter.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "MenuBar/PopoverView.h"
#include "MenuBar/TrayHostWatcher.h"
#include "MenuBar/TrayIconRenderer.h"
#include "MenuBar/TrayPanel.h"

namespace quillmere {

namespace {

// Qt draws an XEmbed tray icon in a small window of its own with this name, scaling the image
// down into its 22 × 22 pixels. Trays that size icons by request (trayer, stalonetray and the
// like) accept a wider window, so the figures keep their width there.
const QString kEmbeddingName = QStringLiteral("QSystemTrayIconSys");
constexpr int kEmbeddingPadding = 4; // on each side of a figure image

qreal ratio(const QWidget* embedding) {
    if (embedding) return embedding->devicePixelRatioF();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

} // namespace

StatusBarController::StatusBarController(AppModel& model, ShowWindow showWindow, TrayHostWatcher* host, QObject* parent)
    : QObject(parent), model_(model), showWindow_(std::move(showWindow)), host_(host) {
    if (!host_) host_ = new TrayHostWatcher(this);
    panel_ = new TrayPanel(this);
    rebuild();

    // Redrawn on every applied snapshot and every change of what the figures depend on; no timer.
    connect(&model_, &AppModel::snapshotApplied, this, &StatusBarController::refresh);
    AppSettings& settings = model_.settings();
    for (auto changed : {&AppSettings::menuBarLayoutChanged, &AppSettings::menuBarItemsChanged,
                         &AppSettings::temperatureSourceChanged, &AppSettings::temperatureUnitChanged,
                         &AppSettings::rateUnitChanged})
        connect(&settings, changed, this, &StatusBarController::refresh);
    connect(&Theme::shared(), &Theme::changed, this, &StatusBarController::update);
    connect(panel_, &TrayPanel::changed, this, &StatusBarController::update);
    // Items are made once the bus has been found safe to touch; a tray that comes after the
    // program gets fresh items (and an XEmbed tray their widths).
    for (auto signal : {&TrayHostWatcher::settled, &TrayHostWatcher::appeared, &TrayHostWatcher::usableChanged})
        connect(host_, signal, this, &StatusBarController::rebuild);
    connect(host_, &TrayHostWatcher::disappeared, this, [this] {
        if (popover_ && popover_->isVisible()) popover_->close();
    });
}

StatusBarController::~StatusBarController() { removeItems(); }

std::vector<MenuBarItemConfig> StatusBarController::enabled() const {
    return TrayFigures::enabled(model_.settings().menuBarItems());
}

std::vector<std::optional<MenuMetric>> StatusBarController::itemKeys() const {
    std::vector<std::optional<MenuMetric>> keys;
    for (const auto& item : items_) keys.push_back(item.key);
    return keys;
}

QSystemTrayIcon* StatusBarController::item(std::optional<MenuMetric> key) const {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.key == key; });
    return it == items_.end() ? nullptr : it->icon;
}

bool StatusBarController::trayAvailable() const { return host_->available(); }

QWidget* StatusBarController::embedding(std::optional<MenuMetric> key) const {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.key == key; });
    return it == items_.end() ? nullptr : it->embedding.data();
}

void StatusBarController::removeItems() {
    for (auto& item : items_) {
        item.icon->hide();
        delete item.icon;
        delete item.menu;
    }
    items_.clear();
}

void StatusBarController::rebuild() {
    removeItems();
    const auto on = enabled();
    signature_ = TrayFigures::signature(model_.settings().menuBarLayout(), on);
    // Qt's first tray icon asks the bus synchronously: none until it is known to answer.
    if (!host_->usable()) return;
    for (const auto& key : TrayFigures::itemKeys(model_.settings().menuBarLayout(), on)) {
        Item item{.key = key};
        item.icon = new QSystemTrayIcon(this);
        item.menu = buildMenu();
        item.icon->setContextMenu(item.menu);
        QSystemTrayIcon* icon = item.icon;
        connect(icon, &QSystemTrayIcon::activated, this, [this, icon](QSystemTrayIcon::ActivationReason reason) {
            // The context menu opens by itself on a right click and leaves the popover alone.
            if (reason == QSystemTrayIcon::Trigger) clicked(icon);
        });
        items_.push_back(std::move(item));
    }
    // The image first, so the tray never shows an empty icon; created one by one, in order,
    // because the tray places each new icon beside the ones before it.
    update();
    for (auto& item : items_) {
        const auto before = embeddings();
        item.icon->show();
        claimEmbedding(item, before);
        fitEmbedding(item);
    }
}

void StatusBarController::refresh() {
    if (TrayFigures::signature(model_.settings().menuBarLayout(), enabled()) != signature_) rebuild();
    else update();
}

void StatusBarController::update() {
    const auto on = enabled();
    const MenuBarLayout layout = model_.settings().menuBarLayout();
    for (auto& item : items_) {
        auto figures = TrayFigures::item(layout, item.key, on, model_.snapshot(), model_.hasFirstSample(),
                                         model_.settings().temperatureSource());
        if (!item.embedding) claimEmbedding(item, std::nullopt);
        const QColor color = panel_->figureColor(item.embedding);
        const qreal dpr = ratio(item.embedding);
        if (item.shown == figures && item.shownColor == color && item.shownRatio == dpr) {
            fitEmbedding(item); // Qt may have made a new window for it (a tray restarted)
            continue;
        }
        const QImage image = TrayIconRenderer::render(figures, color, dpr);
        item.icon->setIcon(QIcon(QPixmap::fromImage(image)));
        const QString tip = qs(TrayFigures::toolTip(figures));
        if (item.icon->toolTip() != tip) item.icon->setToolTip(tip);
        item.shownSize = (QSizeF(image.size()) / dpr).toSize();
        item.shown = std::move(figures);
        item.shownColor = color;
        item.shownRatio = dpr;
        fitEmbedding(item);
    }
}

std::vector<QWidget*> StatusBarController::embeddings() {
    std::vector<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == kEmbeddingName) found.push_back(w);
    return found;
}

void StatusBarController::claimEmbedding(Item& item, const std::optional<std::vector<QWidget*>>& before) {
    auto free = [this](QWidget* w) {
        return std::none_of(items_.begin(), items_.end(), [w](const Item& i) { return i.embedding == w; });
    };
    for (QWidget* w : embeddings()) {
        if (!free(w)) continue;
        // Just shown: the window that was not there before is this icon's. Made again by Qt
        // (a tray restarted): it carries the icon's tooltip.
        const bool match = before ? std::find(before->begin(), before->end(), w) == before->end()
                                  : w->toolTip() == item.icon->toolTip();
        if (match) {
            item.embedding = w;
            panel_->follow(w);
            return;
        }
    }
}

void StatusBarController::fitEmbedding(Item& item) {
    if (!item.embedding || item.shownSize.isEmpty()) return;
    // Trays put icons edge to edge; a little room keeps separate items apart.
    const QSize size(std::max(item.shownSize.width() + 2 * kEmbeddingPadding, static_cast<int>(TrayIconRenderer::kHeight)),
                     static_cast<int>(TrayIconRenderer::kHeight));
    if (item.embedding->minimumSize() == size) return;
    item.embedding->setMinimumSize(size);
    item.embedding->resize(size);
}

QMenu* StatusBarController::buildMenu() {
    auto* menu = new QMenu;
    menu->addAction(QStringLiteral("Open Quillmere"), this, &StatusBarController::openWindow);
    menu->addAction(QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), this,
                    &StatusBarController::openSettings);
    menu->addAction(QStringLiteral("Report a Bug…"), this, &StatusBarController::reportBug);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Quillmere"), QKeySequence(Qt::CTRL | Qt::Key_Q), qApp, &QApplication::quit);
    return menu;
}

PopoverView& StatusBarController::popover() {
    // Built on first use: a start in the tray alone may never open it.
    if (!popover_) popover_ = std::make_unique<PopoverView>(model_, showWindow_);
    return *popover_;
}

void StatusBarController::clicked(QSystemTrayIcon* icon) {
    PopoverView& shown = popover();
    if (shown.isVisible()) {
        shown.close();
        return;
    }
    model_.setPopoverVisible(true);
    const QRect anchor = icon ? icon->geometry() : QRect();
    shown.showUnder(anchor);
}

void StatusBarController::openWindow() {
    if (showWindow_) showWindow_(std::nullopt);
}

void StatusBarController::openSettings() {
    model_.navigation().setSelectedPage(Page::settings);
    if (showWindow_) showWindow_(Page::settings);
}

void StatusBarController::reportBug() { BugReporter::compose(std::nullopt); }

} // namespace quillmere

#include "moc_StatusBarController.cpp"
