/*
 * Shows the cleanup page and passes its clicks on to the storage model. A change in the model
 * leads to one full refresh, which recomputes the sections through CleanupPresenter, rebuilds the
 * group cards only if their make-up changed, and then sets every row's contents. Clicks mostly
 * change the store, whose signals bring the new state back here; only which rows are expanded or
 * fully listed is kept in the tab. Handlers find their section by id when they run, because each
 * refresh replaces the whole list.
 */
#include "Features/Storage/Cleanup/CleanupTab.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Storage/StorageModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Cleanup/SectionRow.h"
#include "Features/Storage/Components/SelectionBar.h"

namespace quillmere {

namespace P = CleanupPresenter;

namespace {
constexpr int kBottomRoom = 80; // the selection bar never covers the last row

// Confirmations run a modal loop in which the model may land results and rows may be rebuilt, so
// they start once the click that asked for them has unwound.
template <typename F>
void afterClick(QObject* context, F f) {
    // The callable runs from the event loop, on the context's thread; if the context is destroyed
    // first, the call is dropped. What it captures must therefore be owned by value.
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}
} // namespace

// Builds the fixed parts only: scroll area, summary card and selection bar. The group cards wait
// for the first refresh, and the bus is kept just to be handed to the rows made then.
CleanupTab::CleanupTab(StorageModel& store, QWidget* parent, QDBusConnection bus)
    : QWidget(parent), store_(store), bus_(std::move(bus)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    MinimalScroller::apply(scroll_);
    // A Tab stop while it scrolls, so the keys scroll the tab.
    scrollStop(scroll_, QStringLiteral("Cleanup"), 16);
    auto* content = new QWidget(scroll_);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, kBottomRoom);
    column->setSpacing(0);
    grid_ = new CardGridLayout(430, 16);
    column->addLayout(grid_);
    column->addStretch(1);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    outer->addWidget(scroll_);

    auto* summary = new Card(std::nullopt, std::nullopt, nullptr, true, content);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    // A placeholder until the first refresh puts in the real total.
    safe_ = new BigFigure(qs("Zero KB"), std::nullopt, qs(P::kSafeCaption), Hue::brand, summary);
    safe_->setHue(std::nullopt);
    top->addWidget(safe_, 0, Qt::AlignVCenter);
    top->addStretch(1);
    top->addSpacing(12);
    auto* actions = new QVBoxLayout;
    actions->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    refresh_ = new Button(qs(P::kRefresh), Button::Role::secondary, summary);
    refresh_->setSymbol(std::string(P::kRefreshSymbol));
    selectSafe_ = new Button(qs(P::kSelectSafe), Button::Role::primary, summary);
    selectSafe_->setSymbol(std::string(P::kSelectSafeSymbol));
    buttons->addWidget(refresh_);
    buttons->addWidget(selectSafe_);
    actions->addLayout(buttons);
    auto* promise = new Label(qs(P::kNothingRemoved), Theme::font(TextStyle::caption), Foreground::secondary, summary);
    actions->addWidget(promise, 0, Qt::AlignRight);
    top->addLayout(actions);
    summary->addContent(top);
    auto* blurb = new Label(qs(P::kBlurb), Theme::font(TextStyle::callout), Foreground::secondary, summary);
    blurb->setWordWrap(true);
    summary->addContent(blurb);
    grid_->addWidget(summary, CardSpan::full);
    // Kept because rebuildGroups needs it as the first block of the Tab order.
    summary_ = summary;

    connect(refresh_, &Button::clicked, &store_, &StorageModel::rescanCleanup);
    // Computed from the sections as they are at the click, and it replaces the selection outright.
    connect(selectSafe_, &Button::clicked, this, [this] { store_.setCleanupSelection(P::safeSelection(sections_)); });

    // Child of the tab rather than of the scrolled content, so it stays put while the rows move;
    // kBottomRoom leaves space for it.
    bar_ = new SelectionBar(qs(P::kCleanUp), this);
    connect(bar_, &SelectionBar::clearChosen, this, [this] { store_.setCleanupSelection({}); });
    connect(bar_, &SelectionBar::actionChosen, this, [this] {
        // The items are picked now, at the click, and carried along by value, so a refresh before
        // the queued call runs can't change what is removed.
        afterClick(this, [this, items = P::selectedItems(sections_, store_.cleanupSelection())] {
            store_.remove(items, "Clean Up");
        });
    });

    // The braced list needs all these signals to have one and the same pointer type, so a signal
    // with different parameters has to be connected separately.
    for (auto signal : {&StorageModel::cleanupChanged, &StorageModel::cleanupBusyChanged,
                        &StorageModel::cleanupSelectionChanged, &StorageModel::commandRunningChanged,
                        &StorageModel::scanChanged, &StorageModel::scanningChanged})
        connect(&store_, signal, this, &CleanupTab::requestRefresh);
}

// Catches up on changes that arrived while the tab was hidden.
void CleanupTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) refresh();
}

// A hidden tab only notes that it is out of date, so any number of changes in that time cost a
// single refresh when it is shown.
void CleanupTab::requestRefresh() {
    if (isVisible()) refresh();
    else stale_ = true;
}

SectionRow* CleanupTab::row(const std::string& id) const {
    const auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second;
}

// The pointer leads into `sections_` and dangles after the next refresh. Any store call may signal
// a change and cause one, so copy what is needed before making it.
const P::Section* CleanupTab::section(const std::string& id) const {
    for (const auto& s : sections_)
        if (s.id == id) return &s;
    return nullptr;
}

// The order matters: sections first, then the view derived from them, then the cards, and the rows
// last, since a rebuild replaces the row widgets that setRow is called on.
void CleanupTab::refresh() {
    stale_ = false;
    std::map<std::string, StorageScanner::Access> scanned;
    std::map<std::string, std::vector<UnreachedVolume>> unreached;
    for (const auto& [id, scan] : store_.cleanup()) {
        scanned[id] = scan.access;
        if (!scan.unreached.empty()) unreached[id] = scan.unreached;
    }
    // Leaving `exists` empty makes the presenter ask the real file system. `analyzed` is true as
    // soon as the store holds a scan result.
    P::Inputs inputs{.catalog = store_.catalog(),
                     .scanned = std::move(scanned),
                     .busy = store_.cleanupBusy(),
                     .unreached = std::move(unreached),
                     .items = [this](const CleanupCategory& c) { return store_.items(c); },
                     .artifacts = store_.artifactItems(),
                     .analyzed = store_.scan().has_value(),
                     .exists = {}};
    sections_ = P::sections(inputs);
    const auto& selection = store_.cleanupSelection();
    P::View view = P::present(sections_, selection);

    // Groups compare by title and row ids, so a change in sizes, states or ticks alone keeps the
    // existing widgets. `built_` forces the first build even if there are no groups.
    if (!built_ || view.groups != groups_) {
        groups_ = view.groups;
        rebuildGroups();
    }
    for (const auto& s : sections_) {
        SectionRow* r = row(s.id);
        // A section whose group the view doesn't list has no widget to update.
        if (!r) continue;
        // Expansion and "show all" are looked up by id in the tab's own sets, so they survive a
        // rebuild of the cards.
        r->setRow(P::row(s,
                         {.selection = &selection,
                          .commandRunning = store_.commandRunning(),
                          .scanning = store_.scanning(),
                          .expanded = expanded_.contains(s.id),
                          .showAll = showAll_.contains(s.id)},
                         store_.home()));
    }
    // `view_` still holds the previous refresh's view here, which is why it is replaced only
    // further down; the figure is set again only when its text differs.
    if (!built_ || view.safeTotal != view_.safeTotal) safe_->setFigure(qs(view.safeTotal), std::nullopt, qs(P::kSafeCaption));
    selectSafe_->setEnabled(view.selectSafeEnabled);
    bar_->setSelection(view.selectedCount, view.selectedBytes);
    bar_->setPresent(view.selectedCount > 0);
    view_ = std::move(view);
    built_ = true;
}

// Discards all group cards and makes new ones from `groups_`, which the caller must have updated.
// The new rows stay blank until refresh calls setRow on them.
void CleanupTab::rebuildGroups() {
    for (Card* card : groupCards_) {
        grid_->removeWidget(card);
        // Deferred, because this can run inside a signal sent by a row of that very card, as when
        // expanding it refreshes the tab.
        card->deleteLater();
    }
    groupCards_.clear();
    // These pointers lead to rows inside the cards just given up, so they go before any lookup can
    // return one.
    rows_.clear();
    QWidget* content = scroll_->widget();
    for (const auto& group : groups_) {
        auto* card = new Card(qs(group.title), std::nullopt, nullptr, true, content);
        card->contentLayout()->setSpacing(0);
        bool first = true;
        for (const auto& id : group.sections) {
            // Dividers stand between rows only: a card with 3 rows gets 2.
            if (!first) card->addContent(new RowDivider(card));
            first = false;
            auto* r = new SectionRow(card, bus_);
            wire(r, id);
            rows_[id] = r;
            card->addContent(r);
        }
        grid_->addWidget(card, CardSpan::full);
        groupCards_.push_back(card);
    }
    // The cards come after the summary and before the selection bar, though made after both.
    std::vector<QWidget*> blocks{summary_};
    blocks.insert(blocks.end(), groupCards_.begin(), groupCards_.end());
    blocks.push_back(bar_);
    FocusOrder::chain(blocks);
}

// Each handler captures the id by value rather than a section pointer, since the row widget
// outlives many replacements of `sections_`. If the id is no longer there, the handlers that look
// it up do nothing.
void CleanupTab::wire(SectionRow* r, const std::string& id) {
    connect(r, &SectionRow::toggleAllChosen, this, [this, id] {
        if (const auto* s = section(id)) store_.setCleanupSelection(P::toggleAll(*s, store_.cleanupSelection()));
    });
    connect(r, &SectionRow::itemToggled, this,
            [this](const QString& path) { store_.setCleanupSelection(P::toggle(ss(path), store_.cleanupSelection())); });
    connect(r, &SectionRow::itemRemoveChosen, this, [this, id](const QString& path) {
        const auto* s = section(id);
        if (!s) return;
        // The path is matched against the current items, so one that has since vanished removes
        // nothing. The item is copied into the queued call, as the list may be replaced before it
        // runs.
        for (const auto& item : s->items)
            if (item.path == ss(path)) return afterClick(this, [this, item] { store_.remove({item}, "Cleanup row"); });
    });
    connect(r, &SectionRow::expandToggled, this, [this, id] {
        // `erase` returns 0 when the row was collapsed, and then it is inserted. This state isn't
        // in the store, so no signal follows and the refresh is called directly.
        if (!expanded_.erase(id)) expanded_.insert(id);
        refresh();
    });
    connect(r, &SectionRow::showAllToggled, this, [this, id] {
        if (!showAll_.erase(id)) showAll_.insert(id);
        refresh();
    });
    connect(r, &SectionRow::scanChosen, this, [this, id] {
        // A copy: the model announces the scan at once, and the tab's sections are rebuilt under it.
        if (const auto* s = section(id); s && s->category) store_.scanCategory(CleanupCategory(*s->category));
    });
    connect(r, &SectionRow::analyzeChosen, &store_, &StorageModel::analyze);
    connect(r, &SectionRow::emptyTrashChosen, this, [this] { afterClick(this, [this] { store_.emptyTrash(); }); });
    connect(r, &SectionRow::toolChosen, this, [this, id] {
        // The category is copied out now because the section may be gone when the queued call
        // runs. The build folders row has none and is skipped.
        if (const auto* s = section(id); s && s->category)
            afterClick(this, [this, category = *s->category] { store_.runCommand(category); });
    });
}

} // namespace quillmere

#include "moc_CleanupTab.cpp"
