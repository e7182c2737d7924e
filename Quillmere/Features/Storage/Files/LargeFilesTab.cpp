/*
 * Connects the widgets of the large-files tab to the storage model through a single refresh cycle.
 * User actions and model signals change the mode, filter, selection or store, and refresh then
 * asks the presenter for a complete view and applies it only if it differs from the one on show.
 * Handlers for select-all, extra copies and the selection bar read that stored view, so they act
 * on what the user currently sees. The prompt, spinner row, list and duplicate sets are all built
 * up front in one card, and apply shows one of them at a time.
 */
#include "Features/Storage/Files/LargeFilesTab.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Storage/StorageModel.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/ScanPrompt.h"
#include "Features/Storage/Components/SelectionBar.h"
#include "Features/Storage/Files/DuplicateSets.h"
#include "Features/Storage/Files/FileListLocale.h"
#include "Features/Storage/Files/FilterBar.h"
#include "Features/Storage/Files/RemovableList.h"
#include "Features/Storage/Files/TabColumn.h"

namespace quillmere {

namespace P = LargeFilesPresenter;

namespace {
// Shared by the list and by both direct calls to the store's remove, so removals from this tab
// carry the same context.
constexpr const char* kRemovalContext = "Large files";
}

LargeFilesTab::LargeFilesTab(StorageModel& store, FilesMode mode, QWidget* parent, QDBusConnection bus)
    : QWidget(parent), store_(store), mode_(mode) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    column_ = new TabColumn(QStringLiteral("Large Files"), this);
    outer->addWidget(column_);

    // Titles are added in allFilesModes order because the segment index is used as an index into
    // that array, both when a choice is announced and when the presenter reports the current mode.
    std::vector<QString> titles;
    for (FilesMode m : allFilesModes) titles.push_back(qs(toString(m)));
    modes_ = new SegmentedControl(std::move(titles), column_);
    modes_->setMaximumWidth(P::kModePickerWidth);
    modes_->setAccessibleName(QStringLiteral("View"));
    column_->add(modes_);
    explanation_ = new Label(QString(), Theme::font(TextStyle::callout), Foreground::secondary, column_);
    explanation_->setWordWrap(true);
    column_->add(explanation_);

    auto* card = new Card(std::nullopt, std::nullopt, nullptr, true, column_);
    prompt_ = new ScanPrompt(std::string(P::kPromptSymbol), qs(P::kPromptTitle), qs(P::kPromptMessage),
                             qs(P::kPromptButton), EmptyState::Ground::card, card);
    card->addContent(prompt_);

    measuring_ = new QWidget(card);
    measuring_->setMinimumHeight(80);
    auto* measuringRow = new QHBoxLayout(measuring_);
    measuringRow->addStretch(1);
    measuringRow->addWidget(new Spinner(measuring_));
    measuringRow->addWidget(new Label(qs(P::kMeasuring), Theme::font(TextStyle::body), Foreground::secondary, measuring_));
    measuringRow->addStretch(1);
    card->addContent(measuring_);

    listBody_ = new QWidget(card);
    auto* listColumn = new QVBoxLayout(listBody_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    filterBar_ = new FilterBar(listBody_);
    listColumn->addWidget(filterBar_);
    count_ = new ListCountRow(listBody_);
    listColumn->addWidget(count_);
    list_ = new RemovableList(store_, listBody_, bus);
    list_->setRemovalContext(kRemovalContext);
    listColumn->addWidget(list_);
    card->addContent(listBody_);

    duplicates_ = new DuplicateSets(bus, card);
    card->addContent(duplicates_);
    column_->add(card);

    bar_ = new SelectionBar(qs(P::kMoveToTrash), this);

    // The choice is only announced here. mode_ and the contents change when the owner answers with
    // setMode; without that answer the tab keeps listing the old mode. An index outside the array
    // makes at() throw.
    connect(modes_, &SegmentedControl::chosen, this, [this](int index) {
        emit modeChosen(allFilesModes.at(static_cast<size_t>(index)));
    });
    connect(prompt_, &ScanPrompt::actionChosen, &store_, &StorageModel::analyze);
    // An analysis started from the prompt leaves the keyboard on the list it brings.
    FocusHandOff::keepOnHide(prompt_, {list_->list()});
    // The selection is left alone, so rows ticked before a search keep their ticks when the search
    // is cleared.
    connect(filterBar_, &FilterBar::filterChanged, this, [this](const ListFilter& filter) {
        filter_ = filter;
        refresh();
    });
    // Replaces the selection with the removable rows on show; paths ticked earlier but now hidden
    // by the filter are dropped from it.
    connect(count_, &ListCountRow::selectAllChosen, this, [this] { setSelection(P::selectAll(shown_)); });
    connect(count_, &ListCountRow::deselectAllChosen, this, [this] { setSelection({}); });
    connect(list_, &RemovableList::selectionEdited, this, [this](const std::set<std::string>& s) { setSelection(s); });
    connect(duplicates_, &DuplicateSets::selectExtraChosen, this,
            [this] { setSelection(P::extraCopies(shown_.duplicates)); });
    connect(duplicates_, &DuplicateSets::deselectAllChosen, this, [this] { setSelection({}); });
    // erase returns how many paths it took out, so zero means the path was not selected and has to
    // be added. Working on a copy lets setSelection remain the one place that stores the set and
    // refreshes.
    connect(duplicates_, &DuplicateSets::toggleRequested, this, [this](const QString& path) {
        auto next = selection_;
        if (!next.erase(ss(path))) next.insert(ss(path));
        setSelection(std::move(next));
    });
    // Acts on this one file whatever else is ticked. The path is looked up again in the current
    // scan, so a file that has left the listed groups gives no items and nothing is requested.
    connect(duplicates_, &DuplicateSets::removeRequested, this, [this](const QString& path) {
        const auto items = P::duplicateRemovables(store_.scan(), {ss(path)});
        if (!items.empty()) store_.remove(items, kRemovalContext);
    });
    connect(bar_, &SelectionBar::clearChosen, this, [this] { setSelection({}); });
    connect(bar_, &SelectionBar::actionChosen, this, [this] {
        // The selection stays: removed rows leave the lists when the model prunes them.
        if (!shown_.removables.empty()) store_.remove(shown_.removables, kRemovalContext);
    });
    // The braced list compiles only because the three signals have the same signature, which gives
    // their member pointers one type. A signal with other parameters needs its own connect.
    for (auto signal : {&StorageModel::scanChanged, &StorageModel::scanningChanged, &StorageModel::appsChanged})
        connect(&store_, signal, this, &LargeFilesTab::refresh);
    // Fills the widgets before any signal arrives. Applications are not requested here; showEvent
    // does that for a tab created in their mode.
    refresh();
}

// Setting the current mode again returns early and so keeps the filter and selection. On a real
// change both are reset before refresh, so the new mode's view is never built with the old mode's
// ticks or search.
void LargeFilesTab::setMode(FilesMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    selection_.clear();
    filter_ = ListFilter{};
    if (mode_ == FilesMode::apps) store_.loadApps();
    refresh();
}

void LargeFilesTab::setSelection(std::set<std::string> selection) {
    selection_ = std::move(selection);
    refresh();
}

// setMode ignores the mode the tab was constructed with, so a tab that starts on applications
// would never request them without this call.
void LargeFilesTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (mode_ == FilesMode::apps) store_.loadApps();
}

// The scan and application list are passed by address and read only during the present call, while
// the filter and selection are copied into the input.
void LargeFilesTab::refresh() {
    const P::Input input{.mode = mode_,
                         .scan = &store_.scan(),
                         .scanning = store_.scanning(),
                         .apps = &store_.apps(),
                         .filter = filter_,
                         .selection = selection_,
                         .home = store_.home(),
                         .now = Clock::now(),
                         .removable = [this](const std::string& path) { return store_.removable(path); }};
    auto view = P::present(input, FileListLocale::rules());
    // shown_ starts as a default view that no widget has received, so applied_ forces the first
    // pass through instead of trusting a comparison with it.
    if (applied_ && view == shown_) return;
    apply(view);
    shown_ = std::move(view);
    applied_ = true;
}

// Only the visible body is filled, and hidden ones keep their earlier contents until they are
// shown again.
void LargeFilesTab::apply(const P::View& view) {
    modes_->setCurrent(view.mode);
    explanation_->setTextIfChanged(qs(view.explanation));
    measuring_->setVisible(view.body == P::Body::measuring);
    listBody_->setVisible(view.body == P::Body::list);
    duplicates_->setVisible(view.body == P::Body::duplicates);
    if (view.body == P::Body::list) {
        filterBar_->setVisible(view.filterBar);
        filterBar_->setKinds(view.kinds);
        // Handed back to the bar so that a reset made by setMode shows there too, not just changes
        // the user typed.
        filterBar_->setFilter(filter_);
        count_->setTexts(view.summary, view.selectAll);
        list_->setEmptyText(qs(view.emptyText));
        list_->setOptions({.opens = false, .showKind = view.showKind});
        list_->setRows(view.visible, selection_);
        // The list is named as the mode it lists.
        Accessibility::setName(list_->list(), qs(toString(mode_)));
    }
    if (view.body == P::Body::duplicates) duplicates_->setView(view.duplicates, selection_);
    // Count and total come from the same items the bar's action passes to the store, so the bar's
    // figures leave out ticks hidden by the filter.
    uint64_t bytes = 0;
    for (const auto& item : view.removables) bytes += item.bytes;
    bar_->setSelection(static_cast<int64_t>(view.removables.size()), bytes);
    bar_->setPresent(!view.removables.empty());
    // Last, with what comes in its place filled: the keyboard passes straight to the list.
    prompt_->setVisible(view.body == P::Body::prompt);
    prompt_->setBusy(view.busy);
}

} // namespace quillmere

#include "moc_LargeFilesTab.cpp"
