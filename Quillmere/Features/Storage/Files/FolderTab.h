#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QWidget>

#include "Features/Storage/Files/FolderTabPresenter.h"
#include "Features/Storage/Files/ListFilter.h"

class QScrollArea;

namespace quillmere {

class BigFigure;
class Button;
class CapacityBar;
class Card;
class FilterBar;
class Legend;
class ListCountRow;
class QuickPickButton;
class RemovableList;
class ScanPrompt;
class SegmentedControl;
class SelectionBar;
class Spinner;
class StorageModel;
class TabColumn;
class UnavailableNote;

// The Downloads and Documents tabs: one folder, scanned when the tab first shows without a result
// (the user came to see it) and again on "Rescan". While the first scan runs, the prompt's busy
// state; then the folder's size split by kind, the quick picks that select something, and the
// folder's items (or its largest files) to filter, tick and move to the Trash through
// StorageModel::remove. Folders open in the explorer through `openInExplorer`, as does "Space Map".
//
//   auto* tab = new FolderTab(store, StoragePagePresenter::downloads(store.userDirs()),
//                             [this](const std::string& path) { explore(path); }, this);
class FolderTab : public QWidget {
    Q_OBJECT
public:
    FolderTab(StorageModel& store, FolderTabPresenter::Folder folder, std::function<void(const std::string&)> openInExplorer,
              QWidget* parent = nullptr, QDBusConnection bus = QDBusConnection::sessionBus());

    const FolderTabPresenter::Folder& folder() const { return folder_; }
    const ListFilter& filter() const { return filter_; }
    const std::set<std::string>& selection() const { return selection_; }
    bool byItem() const { return byItem_; }
    void setSelection(std::set<std::string> selection);
    void setByItem(bool byItem);
    // What a quick pick does: All Files, with exactly the pick's files selected.
    void choosePick(size_t index);
    const FolderTabPresenter::View& view() const { return shown_; }

    ScanPrompt* prompt() const { return prompt_; }
    Button* spaceMapButton() const { return spaceMap_; }
    Button* rescanButton() const { return rescan_; }
    BigFigure* figure() const { return figure_; }
    CapacityBar* capacityBar() const { return bar_; }
    Legend* legend() const { return legend_; }
    const std::vector<QuickPickButton*>& picks() const { return picks_; }
    UnavailableNote* note() const { return note_; }
    SegmentedControl* groupPicker() const { return group_; }
    FilterBar* filterBar() const { return filterBar_; }
    ListCountRow* countRow() const { return count_; }
    RemovableList* list() const { return list_; }
    SelectionBar* selectionBar() const { return selectionBar_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void apply(const FolderTabPresenter::View& view);

    StorageModel& store_;
    const FolderTabPresenter::Folder folder_;
    const std::function<void(const std::string&)> openInExplorer_;
    ListFilter filter_;
    std::set<std::string> selection_;
    bool byItem_ = true;
    FolderTabPresenter::View shown_;
    bool applied_ = false;

    TabColumn* column_ = nullptr;
    ScanPrompt* prompt_ = nullptr;
    Card* summary_ = nullptr;
    Card* quick_ = nullptr;
    Card* listCard_ = nullptr;
    Button* spaceMap_ = nullptr;
    Button* rescan_ = nullptr;
    BigFigure* figure_ = nullptr;
    Spinner* spinner_ = nullptr;
    CapacityBar* bar_ = nullptr;
    Legend* legend_ = nullptr;
    std::vector<QuickPickButton*> picks_;
    QScrollArea* pickScroll_ = nullptr;
    UnavailableNote* note_ = nullptr;
    SegmentedControl* group_ = nullptr;
    FilterBar* filterBar_ = nullptr;
    ListCountRow* count_ = nullptr;
    RemovableList* list_ = nullptr;
    SelectionBar* selectionBar_ = nullptr;
};

} // namespace quillmere
