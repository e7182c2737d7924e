#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>

#include "App/Page.h"
#include "MenuBar/TrayFigures.h"

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace quillmere {

class AppModel;
class PopoverView;
class TrayHostWatcher;
class TrayPanel;

// The program's place in the tray: one icon with the user's figures, or one per figure, kept in
// step with every applied snapshot and the tray settings, with the popover on a left click and a
// small menu on a right click. Created once after the model starts; main thread only.
class StatusBarController final : public QObject {
    Q_OBJECT
public:
    // Shows the main window, on the given page or on the one it showed last.
    using ShowWindow = std::function<void(std::optional<Page>)>;

    // Without a host watcher of the program's, the controller makes its own.
    StatusBarController(AppModel& model, ShowWindow showWindow, TrayHostWatcher* host = nullptr,
                        QObject* parent = nullptr);
    ~StatusBarController() override;

    std::vector<MenuBarItemConfig> enabled() const;
    // Gives every item its image and tooltip, touching only those whose figures changed.
    void update();

    const std::string& signature() const { return signature_; }
    // The items in the order they were created.
    std::vector<std::optional<MenuMetric>> itemKeys() const;
    QSystemTrayIcon* item(std::optional<MenuMetric> key) const;
    PopoverView& popover();
    bool trayAvailable() const;
    TrayPanel& panel() { return *panel_; }
    // The XEmbed window Qt made for an item, when the tray is an XEmbed one.
    QWidget* embedding(std::optional<MenuMetric> key) const;

    // A left click on an item: closes the popover when it is shown, else opens it under the item.
    void clicked(QSystemTrayIcon* item);
    void openWindow();
    void openSettings();
    void reportBug();

private:
    struct Item {
        std::optional<MenuMetric> key;
        QSystemTrayIcon* icon = nullptr; // children of the controller
        QMenu* menu = nullptr;
        // Qt's own window for the icon in an XEmbed tray, when it has one (see claimEmbedding).
        QPointer<QWidget> embedding;
        std::optional<TrayFigures::Item> shown; // what the icon's image was rendered from
        QColor shownColor;
        qreal shownRatio = 0;
        QSize shownSize;
    };

    void rebuild();
    void refresh();
    void removeItems();
    QMenu* buildMenu();
    // `before`: the tray windows there were before the item was shown; absent: it was shown earlier.
    void claimEmbedding(Item& item, const std::optional<std::vector<QWidget*>>& before);
    void fitEmbedding(Item& item);
    static std::vector<QWidget*> embeddings();

    AppModel& model_;
    ShowWindow showWindow_;
    std::unique_ptr<PopoverView> popover_;
    TrayHostWatcher* host_ = nullptr;
    TrayPanel* panel_ = nullptr;
    std::vector<Item> items_;
    std::string signature_;
};

} // namespace quillmere
