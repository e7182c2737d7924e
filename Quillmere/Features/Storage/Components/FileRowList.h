#pragma once

#include <QDBusConnection>
#include <QListView>

#include "DesignSystem/Access/PaintedItems.h"

namespace quillmere {

class FileRow;
class FileRowModel;

// A storage file list: a FileRowModel drawn by one FileRow delegate, with hover, the rows'
// context menu and no selection of its own (hosts keep theirs and pass it in). Scrolls by pixel
// with the quiet scroll bars, or, with growsWithContent, is as tall as its rows and leaves the
// scrolling to the page.
//
// The list is one Tab stop. The arrows (and Home, End, Page Up, Page Down) choose a row, which
// shows the focus and is brought into view; Space ticks it, Return opens it as a double click
// does, Delete asks to remove it, and the Menu key or Shift+F10 opens its context menu, which
// holds what its buttons do. A screen reader hears the rows as the list's items: each row's name,
// size and date, its tick as a check state, its tick box and buttons, and its actions.
//
//   auto* list = new FileRowList(card);
//   list->model()->setItems(rows);
//   list->model()->setMaxBytes(largest);
//   connect(list, &FileRowList::toggleRequested, this, [this](const QString& path) { ... });
class FileRowList : public QListView, public PaintedItems {
    Q_OBJECT
public:
    explicit FileRowList(QWidget* parent = nullptr, QDBusConnection bus = QDBusConnection::sessionBus());

    FileRowModel* model() const { return model_; }
    FileRow* delegate() const { return delegate_; }
    void setGrowsWithContent(bool grows);
    // Room kept free under the last row, so a SelectionBar over the list never hides it.
    void setBottomInset(int inset);
    // The height all rows take together.
    int contentHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The row the keyboard came to shows the focus while the list has it from the keyboard.
    bool showsFocus(const QModelIndex& index) const;
    // Opens the context menu of the row at `index` at `globalPos`; it closes by itself.
    void popupMenu(const QModelIndex& index, const QPoint& globalPos, bool fromKeyboard);

    int itemCount() const override;
    Item item(int index) const override;
    int currentItem() const override;
    void act(int index, int part, const QString& action) override;

signals:
    void toggleRequested(const QString& path);
    void openRequested(const QString& path);
    void removeRequested(const QString& path);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void rowsChanged();
    void setKeyboard(bool keyboard);
    QRect rowRect(const QModelIndex& index) const; // in the list's own coordinates
    void bringIntoView(const QModelIndex& index);

    FileRowModel* model_;
    FileRow* delegate_;
    bool grows_ = false;
    bool keyboard_ = false; // the focus came, or was last used, from the keyboard
};

} // namespace quillmere
