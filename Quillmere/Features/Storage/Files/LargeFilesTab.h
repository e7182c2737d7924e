#pragma once

#include <set>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QWidget>

#include "Features/Storage/FilesMode.h"
#include "Features/Storage/Files/LargeFilesPresenter.h"
#include "Features/Storage/Files/ListFilter.h"

class QVBoxLayout;

namespace quillmere {

class Button;
class Card;
class DuplicateSets;
class FilterBar;
class Label;
class ListCountRow;
class RemovableList;
class ScanPrompt;
class SegmentedControl;
class SelectionBar;
class StorageModel;
class TabColumn;

// The storage page's files tab: the largest files, those not opened in a year, the duplicate
// sets and the applications, one mode at a time. The page owns the mode: the tab shows the one it
// is given and announces the user's choice. The filter and the selection are the tab's own; a
// mode change empties the one and resets the other. Everything it removes goes through
// StorageModel::remove, which confirms first.
//
//   auto* tab = new LargeFilesTab(model.storage(), mode_, this);
//   connect(tab, &LargeFilesTab::modeChosen, this, [this, tab](FilesMode m) { mode_ = m; tab->setMode(m); });
class LargeFilesTab : public QWidget {
    Q_OBJECT
public:
    LargeFilesTab(StorageModel& store, FilesMode mode, QWidget* parent = nullptr,
                  QDBusConnection bus = QDBusConnection::sessionBus());

    FilesMode mode() const { return mode_; }
    // The page's mode changed (the user's choice or another tab's): resets the filter and the
    // selection, and measures the applications when they are shown.
    void setMode(FilesMode mode);
    const ListFilter& filter() const { return filter_; }
    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> selection);
    const LargeFilesPresenter::View& view() const { return shown_; }

    SegmentedControl* modePicker() const { return modes_; }
    ScanPrompt* prompt() const { return prompt_; }
    FilterBar* filterBar() const { return filterBar_; }
    ListCountRow* countRow() const { return count_; }
    RemovableList* list() const { return list_; }
    DuplicateSets* duplicateSets() const { return duplicates_; }
    SelectionBar* selectionBar() const { return bar_; }

signals:
    void modeChosen(FilesMode mode);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void apply(const LargeFilesPresenter::View& view);

    StorageModel& store_;
    FilesMode mode_;
    ListFilter filter_;
    std::set<std::string> selection_;
    LargeFilesPresenter::View shown_;
    bool applied_ = false;

    TabColumn* column_ = nullptr;
    SegmentedControl* modes_ = nullptr;
    Label* explanation_ = nullptr;
    ScanPrompt* prompt_ = nullptr;
    QWidget* measuring_ = nullptr;
    QWidget* listBody_ = nullptr;
    FilterBar* filterBar_ = nullptr;
    ListCountRow* count_ = nullptr;
    RemovableList* list_ = nullptr;
    DuplicateSets* duplicates_ = nullptr;
    SelectionBar* bar_ = nullptr;
};

} // namespace quillmere
