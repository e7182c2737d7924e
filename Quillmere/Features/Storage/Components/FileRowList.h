#pragma once

#include <QDBusConnection>
#include <QListView>

namespace quillmere {

class FileRow;
class FileRowModel;

// A storage file list: a FileRowModel drawn by one FileRow delegate, with hover, the rows'
// context menu and no selection of its own (hosts keep theirs and pass it in). Scrolls by pixel
// with the quiet scroll bars, or, with growsWithContent, is as tall as its rows and leaves the
// scrolling to the page.
//
//   auto* list = new FileRowList(card);
//   list->model()->setItems(rows);
//   list->model()->setMaxBytes(largest);
//   connect(list, &FileRowList::toggleRequested, this, [this](const QString& path) { ... });
class FileRowList : public QListView {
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

signals:
    void toggleRequested(const QString& path);
    void openRequested(const QString& path);
    void removeRequested(const QString& path);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rowsChanged();

    FileRowModel* model_;
    FileRow* delegate_;
    bool grows_ = false;
};

} // namespace quillmere
