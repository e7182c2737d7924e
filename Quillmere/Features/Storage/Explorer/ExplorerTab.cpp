/*
 * Builds the tab's widgets once in the constructor and from then on updates them in refresh(),
 * which reads the root, path and listing from the store and works out what is on show. Clicks
 * either go to the store, whose change signals come back through requestRefresh(), or change the
 * selection, filter or map switch through setters that call refresh() themselves. While the tab is
 * hidden a signal only sets stale_, and showEvent() catches up. listing_, rows_ and shown_ are
 * successive stages of one listing, so they have to be rewritten together.
 */
#include "Features/Storage/Explorer/ExplorerTab.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "App/Storage/StorageModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/FileDialogs.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Spinner.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/FileActions.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/SelectionBar.h"
#include "Features/Storage/Explorer/TreemapView.h"
#include "Features/Storage/Files/FileListLocale.h"
#include "Features/Storage/Files/FilterBar.h"
#include "Features/Storage/Files/RemovableList.h"

namespace quillmere {

namespace P = ExplorerPresenter;

namespace {

constexpr int kBottomRoom = 80;   // the selection bar never covers the last row
constexpr int kMapHeight = 320;

// Confirmations and the folder dialog run a modal loop in which listings may land and the view
// be rebuilt, so they start once the click that asked for them has unwound.
template <typename F>
void afterClick(QObject* context, F f) {
    // The context also bounds the call's life: Qt drops a queued call when its context object is
    // destroyed first, so f may capture the tab that is passed as context.
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

Button* iconButton(const char* symbol, std::string_view tooltip, QWidget* parent) {
    auto* b = new Button(QString(), Button::Role::secondary, parent);
    b->setSymbol(symbol);
    b->setControlSize(Button::Size::small);
    // The button has no text, so the tooltip doubles as the name a screen reader speaks.
    b->setToolTip(qs(tooltip));
    b->setAccessibleName(qs(tooltip));
    return b;
}

} // namespace

ExplorerTab::ExplorerTab(StorageModel& store, QWidget* parent, QDBusConnection bus)
    : QWidget(parent), store_(store), bus_(bus) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    MinimalScroller::apply(scroll_);
    // A Tab stop while it scrolls, so the keys scroll the tab.
    scrollStop(scroll_, QStringLiteral("Explorer"), 16);
    auto* content = new QWidget(scroll_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, kBottomRoom);
    column->setSpacing(12);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    // The toolbar.
    auto* toolbar = new GlassPanel(GlassShape::rounded(16), std::nullopt, false, content);
    auto* tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(12, 8, 12, 8);
    tools->setSpacing(8);
    root_ = new Button(QString(), Button::Role::secondary, toolbar);
    root_->setControlSize(Button::Size::small);
    rootMenu_ = new QMenu(this);
    // Filled each time it is about to open, so the entries reflect the volume name known at that
    // moment.
    connect(rootMenu_, &QMenu::aboutToShow, this, &ExplorerTab::rebuildRootMenu);
    root_->setPopupMenu(rootMenu_);
    tools->addWidget(root_);
    up_ = iconButton("chevron.up", P::kUpTooltip, toolbar);
    tools->addWidget(up_);
    crumbScroll_ = new QScrollArea(toolbar);
    crumbScroll_->setFrameShape(QFrame::NoFrame);
    crumbScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    crumbScroll_->setWidgetResizable(true);
    crumbScroll_->viewport()->setAutoFillBackground(false);
    crumbScroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The crumbs are the stops; the strip only brings the one with the focus into sight.
    crumbScroll_->setFocusPolicy(Qt::NoFocus);
    keepFocusInView(crumbScroll_, 4);
    crumbStrip_ = new QWidget(crumbScroll_);
    crumbStrip_->setAutoFillBackground(false);
    auto* crumbRow = new QHBoxLayout(crumbStrip_);
    crumbRow->setContentsMargins(0, 0, 0, 0);
    crumbRow->setSpacing(2);
    crumbScroll_->setWidget(crumbStrip_);
    crumbStrip_->setAutoFillBackground(false); // setWidget turns it on: the toolbar's glass shows through
    // One line of the crumbs' font plus 6 pixels. Both scroll bars are off, so anything taller
    // would be cut.
    crumbScroll_->setFixedHeight(QFontMetrics(Theme::font(TextStyle::callout)).height() + 6);
    tools->addWidget(crumbScroll_, 1);
    remeasure_ = iconButton("arrow.clockwise", P::kRemeasureTooltip, toolbar);
    reveal_ = iconButton("magnifyingglass.circle", P::kRevealTooltip, toolbar);
    tools->addWidget(remeasure_);
    tools->addWidget(reveal_);
    column->addWidget(toolbar);

    // Not listed yet.
    measuring_ = new Card(std::nullopt, std::nullopt, nullptr, true, content);
    auto* wait = new QWidget(measuring_);
    wait->setMinimumHeight(200);
    auto* waitColumn = new QVBoxLayout(wait);
    waitColumn->setSpacing(10);
    waitColumn->addStretch(1);
    waitColumn->addWidget(new Spinner(wait, 20), 0, Qt::AlignHCenter);
    measuringText_ = new Label(QString(), Theme::font(TextStyle::body), Foreground::secondary, wait);
    measuringText_->setAlignment(Qt::AlignHCenter);
    measuringText_->setWordWrap(true);
    waitColumn->addWidget(measuringText_);
    wholeDisk_ = new Label(qs(P::kWholeDisk), Theme::font(TextStyle::caption), Foreground::tertiary, wait);
    wholeDisk_->setAlignment(Qt::AlignHCenter);
    wholeDisk_->setWordWrap(true);
    waitColumn->addWidget(wholeDisk_);
    waitColumn->addStretch(1);
    measuring_->addContent(wait);
    column->addWidget(measuring_);

    // The summary card: the total, the map switch, and the map or the empty text.
    summary_ = new Card(std::nullopt, std::nullopt, nullptr, true, content);
    auto* head = new QHBoxLayout;
    header_ = new Label(QString(), Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, summary_);
    head->addWidget(header_);
    head->addStretch(1);
    picker_ = new SegmentedControl({qs(P::kMap), qs(P::kList)}, summary_);
    picker_->setAccessibleName(qs(P::kViewTitle));
    picker_->setFixedWidth(130);
    picker_->setCurrent(0);
    head->addWidget(picker_);
    summary_->addContent(head);
    empty_ = new EmptyState(QString(), "folder", qs(P::kEmpty), EmptyState::Ground::card, summary_);
    summary_->addContent(empty_);
    map_ = new TreemapView(summary_, bus_);
    map_->setFixedHeight(kMapHeight);
    // The same store query marks the list's rows in refresh(), so the map and the list agree on
    // what may be removed.
    map_->setRemovable([this](const std::string& path) { return store_.removable(path); });
    summary_->addContent(map_);
    caption_ = new Label(qs(P::kMapCaption), Theme::font(TextStyle::caption), Foreground::secondary, summary_);
    caption_->setWordWrap(true);
    summary_->addContent(caption_);
    column->addWidget(summary_);

    // The list card.
    listCard_ = new Card(std::nullopt, std::nullopt, nullptr, true, content);
    filterBar_ = new FilterBar(listCard_);
    listCard_->addContent(filterBar_);
    list_ = new RemovableList(store_, listCard_, bus_);
    list_->setEmptyText(qs(P::kNoMatches));
    list_->setOptions({.opens = true, .showKind = true});
    list_->setRemovalContext("Explorer");
    listCard_->addContent(list_);
    column->addWidget(listCard_);
    column->addStretch(1);
    // A folder opened from the map or the list is measured first: the keyboard stays in the tab.
    FocusHandOff::keepOnHide(summary_);
    FocusHandOff::keepOnHide(listCard_);

    // A child of the tab and not of the scrolled content, so it stays put while the rows scroll
    // beneath it; kBottomRoom is the space kept free for it.
    bar_ = new SelectionBar(qs(P::kMoveToTrash), this);

    connect(up_, &Button::clicked, this, [this] {
        // refresh() disables the button by this same test; the check here covers a click that
        // finds no parent within the root.
        if (auto up = P::parent(store_.explorerPath(), store_.explorerRoot())) store_.open(*up, false);
    });
    // The one open() in the tab that passes true, which is what sets re-measuring apart from plain
    // browsing.
    connect(remeasure_, &Button::clicked, this, [this] { store_.open(store_.explorerPath(), true); });
    connect(reveal_, &Button::clicked, this, [this] { FileActions::reveal(store_.explorerPath(), bus_); });
    connect(picker_, &SegmentedControl::chosen, this, [this](int index) { setShowMap(index == 0); });
    connect(filterBar_, &FilterBar::filterChanged, this, &ExplorerTab::setFilter);
    connect(list_, &RemovableList::selectionEdited, this, &ExplorerTab::setSelection);
    connect(list_, &RemovableList::openRequested, this, [this](const QString& path) { store_.open(ss(path), false); });
    connect(map_, &TreemapView::openRequested, this, [this](const FolderEntry& entry) { store_.open(entry.path, false); });
    connect(map_, &TreemapView::removeRequested, this, [this](const FolderEntry& entry) {
        // The entry is only a reference and may be gone when the queued call runs, so the item is
        // built now and captured by value.
        afterClick(this, [this, item = P::removable(entry)] { store_.remove({item}, "Explorer map"); });
    });
    connect(bar_, &SelectionBar::clearChosen, this, [this] { setSelection({}); });
    // The items are gathered at the click, not when the queued call runs, so a listing that lands
    // in between does not alter what was asked for.
    connect(bar_, &SelectionBar::actionChosen, this,
            [this] { afterClick(this, [this, items = chosenItems()] { store_.remove(items, "Explorer"); }); });

    // One slot serves them all, since refresh() reads the whole state again whichever part
    // changed. The braced list needs signals of the same signature.
    for (auto signal : {&StorageModel::listingsChanged, &StorageModel::loadingChanged, &StorageModel::explorerPathChanged,
                        &StorageModel::explorerRootChanged, &StorageModel::capacityChanged})
        connect(&store_, signal, this, &ExplorerTab::requestRefresh);
}

// Works from the whole listing_ and not from shown_, so the filter is not consulted about what is
// counted or removed.
std::vector<Removable> ExplorerTab::chosenItems() const { return P::chosenItems(listing_, selection_); }

void ExplorerTab::setShowMap(bool show) {
    // The early return, here and in the two setters below, also stops echoes: refresh() writes the
    // value back to its control, and if that control reports it again, nothing has changed and the
    // loop ends.
    if (show == showMap_) return;
    showMap_ = show;
    refresh();
}

void ExplorerTab::setFilter(const ListFilter& filter) {
    if (filter == filter_) return;
    filter_ = filter;
    refresh();
}

void ExplorerTab::setSelection(std::set<std::string> selection) {
    if (selection == selection_) return;
    selection_ = std::move(selection);
    refresh();
}

void ExplorerTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asks for a listing only when the store has none. It comes before the stale_ test because a
    // signal sent during open() already refreshes the visible tab and clears the flag, which
    // spares a second pass. stale_ starts true, so the first show fills the tab even if no signal
    // has come.
    if (!store_.entries(store_.explorerPath())) store_.open(store_.explorerPath(), false);
    if (stale_) refresh();
}

void ExplorerTab::requestRefresh() {
    // isVisible() is also false while a parent is hidden, so a tab on a page out of sight does no
    // more than set the flag.
    if (isVisible()) refresh();
    else stale_ = true;
}

void ExplorerTab::rebuildRootMenu() {
    const auto volume = store_.capacity() ? std::optional<std::string>(store_.capacity()->name) : std::nullopt;
    roots_ = P::quickRoots(store_.home(), store_.dataHome(), volume);
    // clear() deletes the menu's own actions and their connections with them, so no action is left
    // holding an index into the former roots_.
    rootMenu_->clear();
    for (size_t i = 0; i < roots_.size(); ++i) {
        if (roots_[i].separatorBefore) rootMenu_->addSeparator();
        QAction* action = rootMenu_->addAction(Symbols::icon(roots_[i].symbol, Theme::shared().primary()), qs(roots_[i].title));
        connect(action, &QAction::triggered, this, [this, i] { afterClick(this, [this, i] { chooseRoot(i); }); });
    }
}

void ExplorerTab::chooseRoot(size_t index) {
    // Before the menu has first opened roots_ is empty, so it is filled here and an index works
    // without the menu.
    if (roots_.empty()) rebuildRootMenu();
    if (index >= roots_.size()) return;
    // A copy, so it stays valid if roots_ is rebuilt during the calls below. An empty path marks
    // the entry that asks for a folder.
    const std::string path = roots_[index].path;
    if (path.empty()) return chooseFolder();
    // The root is set separately because open() is given only the path, while the crumbs and the
    // up button are worked out from both.
    store_.setExplorerRoot(path);
    store_.open(path, false);
}

void ExplorerTab::chooseFolder() {
    // The chooser runs a loop of its own, in which the page may be replaced and go, taking this
    // tab and the chooser along.
    const QPointer<ExplorerTab> alive(this);
    // The native dialogs of some desktops replace the accept label.
    const auto chosen = FileDialogs::chooseFolder(
        this, {.title = qs(P::kChooseMessage), .startIn = {}, .acceptLabel = qs(P::kChoosePrompt), .nativeAllowed = false});
    // The pointer turns null when the tab is deleted. Everything below touches members, so nothing
    // may be moved above this check.
    if (!alive) return;
    if (chosen) {
        store_.setExplorerRoot(ss(*chosen));
        store_.open(ss(*chosen), false);
    }
    // Reached after a cancelled dialog as well, when root and path stay as they were.
    FocusHandOff::afterDialog(this);
}

// Replaces the whole trail from crumbs_, which refresh() sets just before. The focused position
// has to be read before the old widgets are deleted.
void ExplorerTab::rebuildCrumbs() {
    QLayout* row = crumbStrip_->layout();
    // A crumb chosen from the keyboard goes with the old trail: its place in the new one keeps
    // the focus, rather than Qt handing it on to the next control of the window.
    std::optional<size_t> focused;
    for (size_t i = 0; i < crumbButtons_.size(); ++i)
        if (crumbButtons_[i]->hasFocus()) focused = i;
    // Emptied before the deletions, so code that runs during them, such as a focus change, finds
    // no dead pointers here.
    crumbButtons_.clear();
    // takeAt() hands over the layout item but does not delete its widget, so both are deleted. The
    // closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (size_t i = 0; i < crumbs_.size(); ++i) {
        // A chevron stands before each crumb but the first: three crumbs give two chevrons, five
        // widgets in all.
        if (i > 0) {
            auto* chevron = Symbols::themedLabel("chevron.right", [this] { return Theme::tertiary(Theme::darkFor(this)); }, 9, crumbStrip_);
            row->addWidget(chevron);
        }
        // Styled from the crumbs themselves, so a change of root that keeps the names restyles them.
        const bool current = crumbs_[i].current;
        auto* crumb = new Label(qs(crumbs_[i].name), Theme::font(TextStyle::callout, current ? QFont::DemiBold : QFont::Normal),
                                Foreground::primary, crumbStrip_);
        if (!current) crumb->setHue(Hues::accent);
        Clickable* click = Clickable::attach(crumb);
        connect(click, &Clickable::clicked, this, [this, to = crumbs_[i].path] { store_.open(to, false); });
        ringFocus(crumb, {.shape = GlassShape::rounded(5), .outset = {2, 0, 2, 0}, .host = crumbStrip_});
        row->addWidget(crumb);
        crumbButtons_.push_back(crumb);
    }
    // Keeps the crumbs to the left. It also leaves the layout with at least one item after a
    // rebuild, which refresh() relies on when it takes a count of 0 to mean that the trail was
    // never built.
    static_cast<QHBoxLayout*>(row)->addStretch(1);
    // The crumbs stand between the up button and re-measure, as they are made after both.
    std::vector<QWidget*> order{up_};
    order.insert(order.end(), crumbButtons_.begin(), crumbButtons_.end());
    order.push_back(remeasure_);
    FocusOrder::chain(order);
    // Clamped for a shorter trail: with the focus at index 3 and two new crumbs, min(3, 1) puts it
    // on index 1, the last one.
    if (focused && !crumbButtons_.empty()) crumbButtons_[std::min(*focused, crumbButtons_.size() - 1)]->setFocus(Qt::TabFocusReason);
    // The folder on show stays in sight when the trail is longer than the strip.
    QMetaObject::invokeMethod(this, [this] {
        // Queued because the bar's maximum is right only after the layout has taken in the new
        // crumbs; read at once, it could still be that of the old trail.
        crumbScroll_->horizontalScrollBar()->setValue(crumbScroll_->horizontalScrollBar()->maximum());
    }, Qt::QueuedConnection);
}

// Works in order: the view state, then the toolbar and crumbs, which need no listing, then either
// the measuring card and an early return, or the summary, map, list and selection bar.
void ExplorerTab::refresh() {
    stale_ = false;
    const std::string& root = store_.explorerRoot();
    const std::string& path = store_.explorerPath();
    if (path != shownPath_) {
        // Another folder: what was ticked or filtered belonged to the last one.
        if (!shownPath_.empty()) {
            selection_.clear();
            filter_ = {};
        }
        // Empty until the first refresh, so a filter or selection set before then is kept rather
        // than cleared as another folder's.
        shownPath_ = path;
    }
    const auto volume = store_.capacity() ? std::optional<std::string>(store_.capacity()->name) : std::nullopt;
    const std::string rootName = P::rootName(root, store_.home(), store_.dataHome(), volume);
    root_->setText(qs(rootName));
    root_->setSymbol(std::string(P::rootSymbol(root)));
    // The first crumb reads the same: the menu is heard as the picker it is ("Root, Home").
    Accessibility::setName(root_, qs(P::rootMenuName(rootName)));
    up_->setEnabled(P::parent(path, root).has_value());
    // Off while this path is loading; loadingChanged leads back here to turn it on again.
    remeasure_->setEnabled(!store_.loading().contains(path));
    auto crumbs = P::crumbs(root, path, rootName);
    // Rebuilt only when the trail differs, so a refresh for a new listing or a tick leaves the
    // crumb widgets and their focus alone. The count test covers the first run, when both trails
    // could be empty and compare equal.
    if (crumbs != crumbs_ || crumbStrip_->layout()->count() == 0) {
        crumbs_ = std::move(crumbs);
        rebuildCrumbs();
    }
    // The list is named as the folder it lists.
    if (!crumbs_.empty()) Accessibility::setName(list_->list(), qs(crumbs_.back().name));

    const auto listing = store_.entries(path);
    // An absent listing and an empty one differ: the first shows the measuring card, the second
    // goes on to the summary.
    measuring_->setVisible(!listing);
    summary_->setVisible(listing.has_value());
    if (!listing) {
        // Emptied so that chosenItems() and shownRows() do not answer with the former folder's
        // entries. selection_ is kept: if the same folder's listing returns, its ticks apply
        // again.
        listing_.clear();
        rows_.clear();
        shown_.clear();
        listCard_->hide();
        measuringText_->setTextIfChanged(qs(P::measuring(path, store_.home())));
        wholeDisk_->setVisible(P::showsWholeDiskNote(root));
        bar_->setPresent(false);
        return;
    }
    listing_ = *listing;
    const auto& rules = FileListLocale::rules();
    const auto summary = P::summary(listing_);
    header_->setTextIfChanged(qs(summary.header));
    picker_->setCurrent(showMap_ ? 0 : 1);
    empty_->setVisible(summary.empty);
    if (summary.empty) empty_->setTexts(QString(), qs(P::emptyMessage(store_.unreachedListing(path), store_.home())));
    map_->setVisible(!summary.empty && showMap_);
    caption_->setVisible(!summary.empty && showMap_);
    // A hidden map is not given the entries. Switching it on goes through setShowMap(), whose
    // refresh() hands over the current listing.
    if (!summary.empty && showMap_) map_->setEntries(listing_);

    listCard_->setVisible(!summary.empty);
    rows_ = P::rows(listing_, rules.grouped, [this](const std::string& path) { return store_.removable(path); });
    // Applied to the full rows each time, so loosening the filter brings rows back without asking
    // the store for a new listing.
    shown_ = filter_.apply(rows_, rules);
    filterBar_->setKinds(kindOptions(shown_));
    filterBar_->setFilter(filter_);
    list_->setRows(shown_, selection_);

    // The same call supplies the removal, so the bar's figures describe what would be removed and
    // not the size of selection_. Two items of 300 and 200 bytes give a count of 2 and a total of
    // 500.
    const auto chosen = chosenItems();
    uint64_t bytes = 0;
    for (const auto& item : chosen) bytes += item.bytes;
    bar_->setSelection(static_cast<int64_t>(chosen.size()), bytes);
    bar_->setPresent(!chosen.empty());
}

} // namespace quillmere

#include "moc_ExplorerTab.cpp"
