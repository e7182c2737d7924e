#pragma once

#include <set>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QWidget>

#include "Features/Storage/Explorer/ExplorerPresenter.h"
#include "Features/Storage/Files/ListFilter.h"

class QHBoxLayout;
class QMenu;
class QScrollArea;

namespace quillmere {

class Button;
class Card;
class FilterBar;
class EmptyState;
class Label;
class RemovableList;
class SegmentedControl;
class SelectionBar;
class Spinner;
class StorageModel;
class TreemapView;

// The storage page's explorer tab: a toolbar (the root menu, up, the breadcrumb, re-measure and
// "Show in Files"), then the folder on show: a measuring card until its listing arrives, else its
// total with a Map/List switch over the space map, and the list with its filter. Ticked rows go
// to the Trash through the selection bar (the model confirms). It keeps the selection, the filter
// and the map switch; choosing another folder clears the first two. Everything else is the
// model's, and it follows the model only while shown.
class ExplorerTab : public QWidget {
    Q_OBJECT
public:
    explicit ExplorerTab(StorageModel& store, QWidget* parent = nullptr,
                         QDBusConnection bus = QDBusConnection::sessionBus());

    const std::set<std::string>& selection() const { return selection_; }
    const ListFilter& filter() const { return filter_; }
    bool showsMap() const { return showMap_; }
    // The rows the list shows now, and the removal the selection bar would ask for.
    const std::vector<FileRowData>& shownRows() const { return shown_; }
    std::vector<Removable> chosenItems() const;
    const std::vector<ExplorerPresenter::Crumb>& crumbs() const { return crumbs_; }

    Button* rootButton() const { return root_; }
    QMenu* rootMenu() const { return rootMenu_; }
    Button* upButton() const { return up_; }
    Button* remeasureButton() const { return remeasure_; }
    Button* revealButton() const { return reveal_; }
    QWidget* crumbStrip() const { return crumbStrip_; }
    const std::vector<QWidget*>& crumbButtons() const { return crumbButtons_; }
    Card* measuringCard() const { return measuring_; }
    Label* measuringLabel() const { return measuringText_; }
    Label* wholeDiskNote() const { return wholeDisk_; }
    Card* summaryCard() const { return summary_; }
    Label* headerLabel() const { return header_; }
    SegmentedControl* viewPicker() const { return picker_; }
    EmptyState* emptyState() const { return empty_; }
    TreemapView* map() const { return map_; }
    Label* mapCaption() const { return caption_; }
    Card* listCard() const { return listCard_; }
    FilterBar* filterBar() const { return filterBar_; }
    RemovableList* list() const { return list_; }
    SelectionBar* selectionBar() const { return bar_; }

    void setShowMap(bool show);
    void setFilter(const ListFilter& filter);
    void setSelection(std::set<std::string> selection);
    // Opens a quick root (by its index in the root menu); the last one asks for a folder.
    void chooseRoot(size_t index);
    // Reads the model now, whether or not the tab is shown.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void requestRefresh();
    void rebuildCrumbs();
    void rebuildRootMenu();
    void chooseFolder();

    StorageModel& store_;
    QDBusConnection bus_;
    std::set<std::string> selection_;
    ListFilter filter_;
    bool showMap_ = true;
    std::string shownPath_;         // the folder the view state belongs to
    bool stale_ = true;
    std::vector<FolderEntry> listing_;
    std::vector<FileRowData> rows_;
    std::vector<FileRowData> shown_;
    std::vector<ExplorerPresenter::Crumb> crumbs_;
    std::vector<ExplorerPresenter::QuickRoot> roots_;

    QScrollArea* scroll_ = nullptr;
    Button* root_ = nullptr;
    QMenu* rootMenu_ = nullptr;
    Button* up_ = nullptr;
    QScrollArea* crumbScroll_ = nullptr;
    QWidget* crumbStrip_ = nullptr;
    std::vector<QWidget*> crumbButtons_;
    Button* remeasure_ = nullptr;
    Button* reveal_ = nullptr;
    Card* measuring_ = nullptr;
    Label* measuringText_ = nullptr;
    Label* wholeDisk_ = nullptr;
    Card* summary_ = nullptr;
    Label* header_ = nullptr;
    SegmentedControl* picker_ = nullptr;
    EmptyState* empty_ = nullptr;
    TreemapView* map_ = nullptr;
    Label* caption_ = nullptr;
    Card* listCard_ = nullptr;
    FilterBar* filterBar_ = nullptr;
    RemovableList* list_ = nullptr;
    SelectionBar* bar_ = nullptr;
};

} // namespace quillmere
