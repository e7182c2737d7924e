#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QPixmap>
#include <QWidget>

#include "DesignSystem/Access/PaintedItems.h"
#include "Features/Storage/Explorer/TreemapPresenter.h"

class QMenu;

namespace quillmere {

// The space map of one folder: a tile per entry (the first 48 with a size), its area its share,
// coloured by kind. A click opens a plain folder through the host, shows anything else in Files
// and ignores the remainder tile; the context menu offers "Open Folder", "Show in Files" and
// "Remove…", which the host confirms. It fills whatever height the host gives it.
//
// The map is one Tab stop: the arrows move from a tile to the one beside it (Home and End to the
// first and last), Return or Space does what a click does, Delete asks to remove, and the Menu
// key or Shift+F10 opens the tile's menu. A screen reader hears "Space map" holding one button
// per tile, named by the tile's name and size, with its menu's entries as actions.
class TreemapView : public QWidget, public PaintedItems {
    Q_OBJECT
public:
    explicit TreemapView(QWidget* parent = nullptr, QDBusConnection bus = QDBusConnection::sessionBus());

    void setEntries(std::vector<FolderEntry> entries);
    // Which entries the protection rules let go; the others' menus offer no removal.
    void setRemovable(std::function<bool(const std::string& path)> removable) { removable_ = std::move(removable); }
    const std::vector<FolderEntry>& entries() const { return entries_; }
    const std::vector<TreemapPresenter::Tile>& tiles() const { return tiles_; }
    const std::optional<std::string>& hovered() const { return hovered_; }
    // The menu of the tile at `index` (null for the remainder tile), its entries wired.
    QMenu* menu(size_t index, QWidget* parent);
    // What a click on the tile at `index` does.
    void click(size_t index);
    // The tile the keyboard is on, while there are tiles.
    std::optional<size_t> current() const { return current_; }
    // Opens the menu of the tile at `index` at `globalPos`; it closes by itself.
    void popupMenu(size_t index, const QPoint& globalPos, bool fromKeyboard);

    QAccessible::Role containerRole() const override { return QAccessible::Grouping; }
    int itemCount() const override { return static_cast<int>(tiles_.size()); }
    Item item(int index) const override;
    int currentItem() const override { return current_ ? static_cast<int>(*current_) : -1; }
    void act(int index, int part, const QString& action) override;

    // A tile's gradient and the ink of its labels: black or white, whichever reads on it.
    struct TileLook {
        QColor top, bottom, ink;
    };
    // The look of a tile of `base` colour (tileColor, brightened under the pointer).
    static TileLook tileLook(const QColor& base);
    // A tile's colour: the kind's own in light mode; in dark mode the kind's colour half over the
    // dark card, so the map sits at the depth of the scheme's other fills instead of a bright block.
    static QColor tileColor(const Swatch& swatch, bool dark);

signals:
    void openRequested(const FolderEntry& entry);
    void removeRequested(const FolderEntry& entry);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void relayout();
    void setHovered(std::optional<std::string> path);
    std::optional<size_t> tileAt(const QPointF& point) const;
    void setCurrent(std::optional<size_t> index);
    void setKeyboard(bool keyboard);
    void updateTile(size_t index);

    QDBusConnection bus_;
    std::vector<FolderEntry> entries_;
    std::vector<TreemapPresenter::Tile> tiles_;
    std::vector<std::vector<QString>> names_; // each labelled tile's name lines, made at layout
    QPixmap chevronWhite_, chevronBlack_;     // drawn once per pixel ratio
    std::optional<std::string> hovered_;
    std::optional<size_t> pressed_;
    std::optional<size_t> current_;
    std::optional<std::string> currentPath_; // so the keyboard stays on its tile when the map is laid out again
    bool keyboard_ = false;
    std::function<bool(const std::string&)> removable_;
};

} // namespace quillmere
