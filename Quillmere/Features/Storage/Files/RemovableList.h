#pragma once

#include <set>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QWidget>

#include "Features/Storage/Components/FileRowData.h"
#include "Features/Storage/Files/FileListPresenter.h"

namespace quillmere {

class Button;
class EmptyState;
class FileRowList;
class StorageModel;

// A selectable storage file list in pages of 150: one FileRow per row on show, each with its tick
// box and "Remove…" (one item through StorageModel::remove, which confirms), folders opening in the
// host when it opens them, and "Show k more of r remaining" while rows are left. The bars are
// scaled to the largest of all rows. The list is as tall as its rows; the host's page scrolls.
// The host owns the rows and the selection: a tick announces the new selection, and the host
// hands it back.
//
//   auto* list = new RemovableList(store, card);
//   list->setEmptyText(QStringLiteral("No large files found."));
//   connect(list, &RemovableList::selectionEdited, this, [this](const auto& s) { selection_ = s; refresh(); });
//   ... list->setRows(visible, selection_);
class RemovableList : public QWidget {
    Q_OBJECT
public:
    explicit RemovableList(StorageModel& store, QWidget* parent = nullptr,
                           QDBusConnection bus = QDBusConnection::sessionBus());

    // Rows whose only change is that some left are taken out in place, so nothing jumps.
    void setRows(const std::vector<FileRowData>& rows, const std::set<std::string>& selection);
    void setSelection(const std::set<std::string>& selection);
    void setOptions(const FileListPresenter::ListOptions& options);
    void setEmptyText(const QString& text);
    // What the single-row removal tells the model.
    void setRemovalContext(std::string context) { context_ = std::move(context); }

    size_t limit() const { return limit_; }
    void showMore();
    const FileListPresenter::Page& page() const { return page_; }
    FileRowList* list() const { return list_; }
    Button* showMoreButton() const { return more_; }
    EmptyState* emptyState() const { return empty_; }

signals:
    void selectionEdited(const std::set<std::string>& selection);
    void openRequested(const QString& path);

private:
    void rebuild();

    StorageModel& store_;
    std::vector<FileRowData> rows_;
    std::set<std::string> selection_;
    FileListPresenter::ListOptions options_;
    std::string context_ = "list";
    size_t limit_ = FileListPresenter::kPageSize;
    FileListPresenter::Page page_;
    FileRowList* list_ = nullptr;
    EmptyState* empty_ = nullptr;
    Button* more_ = nullptr;
};

} // namespace quillmere
