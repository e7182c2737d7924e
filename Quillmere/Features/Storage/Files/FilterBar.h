#pragma once

#include <vector>

#include <QWidget>

#include "Features/Storage/Files/FileListPresenter.h"
#include "Features/Storage/Files/ListFilter.h"

class QHBoxLayout;

namespace quillmere {

class MenuPicker;
class SearchField;

// The strip over a storage file list that edits the screen's ListFilter: the search field
// ("Filter by name or folder"), the kind menu (only for two kinds or more: "All Kinds", a divider,
// the kinds with their symbols) and the sort menu ("Sort by"). Every keystroke and choice changes
// the filter at once and is announced; setFilter sets the controls without a word back.
//
//   auto* bar = new FilterBar(card);
//   connect(bar, &FilterBar::filterChanged, this, [this](const ListFilter& f) { filter_ = f; refresh(); });
//   ... bar->setKinds(kindOptions(rows)); bar->setFilter(filter_);
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(QWidget* parent = nullptr);

    void setFilter(const ListFilter& filter);
    const ListFilter& filter() const { return filter_; }
    // The kinds offered, in the given order; the menu is built again only when they change.
    void setKinds(const std::vector<StorageKind>& kinds);

    SearchField* searchField() const { return search_; }
    MenuPicker* kindMenu() const { return kind_; } // null while fewer than two kinds are offered
    MenuPicker* sortMenu() const { return sort_; }
    const std::vector<FileListPresenter::KindEntry>& kindEntries() const { return entries_; }

signals:
    void filterChanged(const ListFilter& filter);

private:
    void showFilter();
    void edit(const ListFilter& filter);

    ListFilter filter_;
    std::vector<StorageKind> kinds_;
    std::vector<FileListPresenter::KindEntry> entries_;
    QHBoxLayout* row_ = nullptr;
    SearchField* search_ = nullptr;
    MenuPicker* kind_ = nullptr;
    MenuPicker* sort_ = nullptr;
    bool showing_ = false; // the controls are being set from the filter
};

} // namespace quillmere
