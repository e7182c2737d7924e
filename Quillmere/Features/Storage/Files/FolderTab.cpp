/*
 * Builds one folder's tab once and afterwards only changes what its widgets show. User actions
 * alter filter_, selection_ or byItem_, or ask the store for a scan or a removal; the state
 * changes and the store's two signals all end in refresh(). That hands the state to the presenter
 * and passes the resulting View to apply() when it differs from shown_. The handlers for quick
 * picks, "Select All" and the Trash read shown_, so they work on the view last applied.
 */
#include "Features/Storage/Files/FolderTab.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Storage/StorageModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/CapacityBar.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/Legend.h"
#include "Features/Storage/Components/ScanPrompt.h"
#include "Features/Storage/Components/SelectionBar.h"
#include "Features/Storage/Files/FileListLocale.h"
#include "Features/Storage/Files/FilterBar.h"
#include "Features/Storage/Files/QuickPickButton.h"
#include "Features/Storage/Files/RemovableList.h"
#include "Features/Storage/Files/TabColumn.h"

namespace quillmere {

namespace P = FolderTabPresenter;

// The store is kept by reference and must outlive the tab. openInExplorer may be empty, and both
// handlers test it before calling. The closing refresh() touches nearly every widget made here, so
// it has to stay last.
FolderTab::FolderTab(StorageModel& store, P::Folder folder, std::function<void(const std::string&)> openInExplorer,
                     QWidget* parent, QDBusConnection bus)
    : QWidget(parent), store_(store), folder_(std::move(folder)), openInExplorer_(std::move(openInExplorer)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    column_ = new TabColumn(qs(folder_.title), this);
    outer->addWidget(column_);

    const QString scanTitle = qs("Scan " + folder_.title);
    prompt_ = new ScanPrompt(folder_.symbol, scanTitle, qs(folder_.blurb), scanTitle, EmptyState::Ground::panel, column_);
    column_->add(prompt_);

    summary_ = new Card(std::nullopt, std::nullopt, nullptr, true, column_);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    spaceMap_ = new Button(qs(P::kSpaceMap), Button::Role::secondary, summary_);
    spaceMap_->setSymbol(std::string(P::kSpaceMapSymbol));
    spaceMap_->setControlSize(Button::Size::small);
    rescan_ = new Button(qs(P::kRescan), Button::Role::secondary, summary_);
    rescan_->setSymbol(std::string(P::kRescanSymbol));
    rescan_->setControlSize(Button::Size::small);
    rescan_->setAccessibleName(qs(P::rescanName(folder_.title)));
    actions->addWidget(spaceMap_);
    actions->addWidget(rescan_);
    auto* figureRow = new QHBoxLayout;
    figure_ = new BigFigure(Hue::brand, summary_);
    figure_->setHue(std::nullopt);
    figureRow->addWidget(figure_, 0, Qt::AlignBottom);
    figureRow->addStretch(1);
    spinner_ = new Spinner(summary_);
    figureRow->addWidget(spinner_, 0, Qt::AlignBottom);
    figureRow->addLayout(actions);
    summary_->addContent(figureRow);
    bar_ = new CapacityBar(16, summary_);
    summary_->addContent(bar_);
    legend_ = new Legend(summary_);
    summary_->addContent(legend_);
    column_->add(summary_);

    quick_ = new Card(qs(P::kQuickSelect), std::nullopt, nullptr, true, column_);
    pickScroll_ = new QScrollArea(quick_);
    pickScroll_->setFrameShape(QFrame::NoFrame);
    pickScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pickScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pickScroll_->viewport()->setAutoFillBackground(false);
    pickScroll_->setWidgetResizable(true);
    // The chips are the stops; the strip only brings the one with the focus into sight.
    pickScroll_->setFocusPolicy(Qt::NoFocus);
    keepFocusInView(pickScroll_, 4);
    auto* pickRow = new QWidget(pickScroll_);
    auto* picks = new QHBoxLayout(pickRow);
    picks->setContentsMargins(0, 0, 0, 0);
    picks->setSpacing(8);
    // The four buttons match the four rules in quickPicks() and are made once; a fifth rule would
    // need a fifth button. Button i stands for the i-th pick of the current view, not for a fixed
    // rule: in a folder without installers, button 0 shows "Archives". That is why the handler
    // passes an index and choosePick() looks up the pick when clicked.
    for (size_t i = 0; i < 4; ++i) {
        auto* pick = new QuickPickButton(pickRow);
        picks->addWidget(pick);
        picks_.push_back(pick);
        connect(pick, &QuickPickButton::clicked, this, [this, i] { choosePick(i); });
    }
    picks->addStretch(1);
    pickScroll_->setWidget(pickRow);
    pickRow->setAutoFillBackground(false); // setWidget turned it on: the card shows through
    // The strip has no scroll bars, so the row's own height is all it needs. The hint is only
    // right once the buttons are in the row, so this comes after the loop.
    pickScroll_->setFixedHeight(pickRow->sizeHint().height());
    quick_->addContent(pickScroll_);
    note_ = new UnavailableNote(qs(P::kLargestNote), quick_);
    quick_->addContent(note_);
    column_->add(quick_);

    listCard_ = new Card(std::nullopt, std::nullopt, nullptr, true, column_);
    group_ = new SegmentedControl({qs(P::kByItem), qs(P::kAllFiles)}, listCard_);
    group_->setMaximumWidth(P::kGroupWidth);
    group_->setAccessibleName(QStringLiteral("Group"));
    listCard_->addContent(group_);
    filterBar_ = new FilterBar(listCard_);
    listCard_->addContent(filterBar_);
    count_ = new ListCountRow(listCard_);
    listCard_->addContent(count_);
    list_ = new RemovableList(store_, listCard_, std::move(bus));
    list_->setEmptyText(qs(P::kEmpty));
    list_->setOptions({.opens = true, .showKind = true});
    list_->setRemovalContext(folder_.title);
    list_->list()->setAccessibleName(qs(folder_.title));
    listCard_->addContent(list_);
    column_->add(listCard_);

    selectionBar_ = new SelectionBar(qs(P::kMoveToTrash), this);

    connect(prompt_, &ScanPrompt::actionChosen, this, [this] { store_.scanFolder(folder_.path); });
    connect(rescan_, &Button::clicked, this, [this] { store_.scanFolder(folder_.path); });
    connect(spaceMap_, &Button::clicked, this, [this] {
        if (openInExplorer_) openInExplorer_(folder_.path);
    });
    connect(group_, &SegmentedControl::chosen, this, [this](int index) { setByItem(index == 0); });
    connect(filterBar_, &FilterBar::filterChanged, this, [this](const ListFilter& filter) {
        filter_ = filter;
        refresh();
    });
    // Takes the rows that pass the filter, including those the list has not paged in yet. With 40
    // rows and a filter that leaves 3, the new selection is those 3 paths.
    connect(count_, &ListCountRow::selectAllChosen, this, [this] {
        std::set<std::string> all;
        for (const auto& row : shown_.visible) all.insert(row.path);
        setSelection(std::move(all));
    });
    connect(count_, &ListCountRow::deselectAllChosen, this, [this] { setSelection({}); });
    connect(list_, &RemovableList::selectionEdited, this, [this](const std::set<std::string>& s) { setSelection(s); });
    connect(list_, &RemovableList::openRequested, this, [this](const QString& path) {
        if (openInExplorer_) openInExplorer_(ss(path));
    });
    connect(selectionBar_, &SelectionBar::clearChosen, this, [this] { setSelection({}); });
    connect(selectionBar_, &SelectionBar::actionChosen, this, [this] {
        // These are the removables worked out at the last applied refresh, the same ones the
        // selection bar counts, so ticked rows that the filter hides are included.
        if (!shown_.removables.empty()) store_.remove(shown_.removables, folder_.title);
    });
    connect(&store_, &StorageModel::folderScansChanged, this, &FolderTab::refresh);
    connect(&store_, &StorageModel::folderBusyChanged, this, &FolderTab::refresh);
    refresh();
}

// Runs each time the tab is shown, not just the first. Coming back during a scan or after a result
// asks for nothing; if a scan ended without leaving a result, the next show asks again.
void FolderTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asking for a scan of a folder the user just opened would only add a click.
    if (!store_.folderScans().contains(folder_.path) && !store_.folderBusy().contains(folder_.path))
        store_.scanFolder(folder_.path);
}

// The list's own ticks arrive here too. The set kept in the tab is the one that counts, and
// apply() hands it back to the list with the rows.
void FolderTab::setSelection(std::set<std::string> selection) {
    selection_ = std::move(selection);
    refresh();
}

void FolderTab::setByItem(bool byItem) {
    if (byItem == byItem_) return;
    byItem_ = byItem;
    // The two presentations have different rows, the folder's own entries or its largest files, so
    // a path ticked in one may not exist in the other.
    selection_.clear(); // the filter stays
    refresh();
}

void FolderTab::choosePick(size_t index) {
    // Buttons beyond the current picks are hidden, but this method is public and can be called
    // with any index.
    if (index >= shown_.picks.size()) return;
    // This refers into shown_, which refresh() replaces, so the selection must be copied out
    // before refresh() runs.
    const auto& paths = shown_.picks[index].paths;
    // Set directly, because setByItem() would clear the selection and refresh once more. Picks are
    // made from the scan's largest files, which are the rows "All Files" lists, so the selected
    // paths are found there. The filter stays, and picked files it hides are still selected.
    byItem_ = false;
    selection_ = std::set<std::string>(paths.begin(), paths.end());
    refresh();
}

void FolderTab::refresh() {
    const auto found = store_.folderScans().find(folder_.path);
    // The input only borrows the store's scan for the length of this call. The current time goes
    // in as well but is not part of the View, so it causes a redraw only when it changes a pick,
    // as when a file passes the stale age.
    const P::Input input{.folder = folder_,
                         .scan = found == store_.folderScans().end() ? nullptr : &found->second,
                         .busy = store_.folderBusy().contains(folder_.path),
                         .filter = filter_,
                         .selection = selection_,
                         .byItem = byItem_,
                         .home = store_.home(),
                         .now = Clock::now()};
    auto view = P::present(input, FileListLocale::rules());
    // applied_ lets the first call through whatever the view holds, since the widgets have not
    // been set from any view yet.
    if (applied_ && view == shown_) return;
    // While apply() runs, shown_ still holds the previous view, so apply() has to read its
    // argument instead.
    apply(view);
    shown_ = std::move(view);
    applied_ = true;
}

void FolderTab::apply(const P::View& view) {
    prompt_->setVisible(!view.scanned);
    prompt_->setBusy(view.busy);
    summary_->setVisible(view.scanned);
    // The note alone is enough to keep this card: with no picks but a full list of largest files,
    // the strip is hidden and the note remains.
    quick_->setVisible(view.scanned && (!view.picks.empty() || view.note));
    listCard_->setVisible(view.scanned);
    if (view.scanned) {
        figure_->setFigure(qs(view.figure), std::nullopt, qs(view.caption));
        spinner_->setVisible(view.busy);
        rescan_->setEnabled(!view.busy);
        bar_->setSegments(view.segments);
        legend_->setItems(view.segments, view.totalBytes);
        pickScroll_->setVisible(!view.picks.empty());
        // With two picks, buttons 0 and 1 are filled and shown while 2 and 3 are hidden. The
        // second test keeps the loop from reading past the end of the picks.
        for (size_t i = 0; i < picks_.size(); ++i) {
            picks_[i]->setVisible(i < view.picks.size());
            if (i < view.picks.size()) picks_[i]->setPick(view.picks[i]);
        }
        note_->setVisible(view.note.has_value());
        group_->setCurrent(byItem_ ? 0 : 1);
        // Neither of these two calls announces a change, so setting the bar here does not come
        // back as filterChanged and start another refresh.
        filterBar_->setKinds(view.kinds);
        filterBar_->setFilter(filter_);
        count_->setTexts(view.summary, view.selectAll);
        list_->setEmptyText(qs(view.emptyText));
        list_->setRows(view.visible, selection_);
    }
    // Done with or without a scan: without one the removables are empty, the totals are zero and
    // the bar is put away.
    uint64_t bytes = 0;
    for (const auto& item : view.removables) bytes += item.bytes;
    selectionBar_->setSelection(static_cast<int64_t>(view.removables.size()), bytes);
    selectionBar_->setPresent(!view.removables.empty());
}

} // namespace quillmere

#include "moc_FolderTab.cpp"
