#include "Features/Storage/StoragePage.h"

#include <algorithm>

#include <QShowEvent>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "App/Storage/StorageModel.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/FocusHandOff.h"
#include "Features/Root/PageFrame.h"
#include "Features/Storage/Components/OutcomeBanner.h"
#include "Features/Storage/Components/OutcomeBannerPresenter.h"
#include "Features/Storage/Components/ScanControls.h"
#include "Features/Storage/Components/StorageTabStrip.h"
#include "Features/Storage/StoragePagePresenter.h"

namespace quillmere {

StoragePage::StoragePage(AppModel& model, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::storage), pageHeader(Page::storage),
                   {.gridMinimum = 400, .fitsWindow = true}, parent),
      store_(model.storage()),
      filesMode_(new FilesModeBinding(this)),
      context_{.store = store_,
               .filesMode = *filesMode_,
               .go = [this](StorageTab tab, std::optional<FilesMode> mode) { go(tab, mode); },
               .explore = [this](const std::string& path) { explore(path); }} {
    controls_ = new ScanControls(store_, this);
    setAccessory(controls_);

    auto* content = new QWidget(this);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    strip_ = new StorageTabStrip(content);
    column_->addWidget(strip_);
    connect(strip_, &StorageTabStrip::tabChosen, this, &StoragePage::select);
    tabWidget_ = makeStorageTab(tab_, context_, content);
    column_->addWidget(tabWidget_, 1);
    setContent(content);

    // At launch the history opens after the page first shows: read the trend once it is there.
    connect(&store_, &StorageModel::historyChanged, this, [this] {
        if (isVisible()) store_.refreshCapacity();
    });
    refreshOn(&store_, &StorageModel::cleanupChanged);
    refreshOn(&store_, &StorageModel::outcomeChanged);
    // Once the banner shows it: the outcome of what the user just did is where the keyboard goes
    // on, and what a screen reader reads, unless the user has gone elsewhere meanwhile.
    connect(&store_, &StorageModel::outcomeChanged, this, [this] {
        if (changed_) FocusHandOff::toOutcome(changed_->messageLine(), this);
        changed_ = nullptr;
    });
}

void StoragePage::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    if (!event->spontaneous()) store_.autoScan();
}

void StoragePage::refresh() {
    strip_->setBadges(StoragePagePresenter::badges(store_.catalog(), store_.cleanup()));
    showOutcomes(store_.outcomes());
}

void StoragePage::showOutcomes(const std::vector<OutcomeLine>& lines) {
    std::vector<OutcomeBanner*> banners;
    std::vector<uint64_t> ids;
    bool placed = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const OutcomeLine& line = lines[i];
        const auto kept = std::find(bannerLines_.begin(), bannerLines_.end(), line.id);
        OutcomeBanner* banner = nullptr;
        if (kept != bannerLines_.end()) {
            banner = banners_[static_cast<size_t>(kept - bannerLines_.begin())];
            if (!(banner->view() == OutcomeBannerPresenter::present(line.outcome))) {
                banner->setOutcome(line.outcome);
                changed_ = banner;
            }
        } else {
            banner = new OutcomeBanner(line.outcome, column_->parentWidget());
            connect(banner, &OutcomeBanner::emptyTrashChosen, &store_, &StorageModel::emptyTrash);
            connect(banner, &OutcomeBanner::dismissChosen, this, [this, id = line.id] { store_.dismissOutcome(id); });
            banner->show();
            changed_ = banner;
        }
        // Under the tab strip, in the lines' order.
        if (column_->indexOf(banner) != static_cast<int>(1 + i)) {
            column_->removeWidget(banner);
            column_->insertWidget(static_cast<int>(1 + i), banner);
            placed = true;
        }
        banners.push_back(banner);
        ids.push_back(line.id);
    }
    for (size_t i = 0; i < banners_.size(); ++i)
        if (std::find(ids.begin(), ids.end(), bannerLines_[i]) == ids.end()) {
            column_->removeWidget(banners_[i]);
            banners_[i]->hide();
            banners_[i]->deleteLater(); // may be inside its own click
            placed = true;
        }
    banners_ = std::move(banners);
    bannerLines_ = std::move(ids);
    if (placed) keepScreenOrder();
}

// A banner or a tab made after the page comes last in the window unless put in its place: the
// tab strip, the banners under it, the tab.
void StoragePage::keepScreenOrder() {
    std::vector<QWidget*> parts{strip_};
    parts.insert(parts.end(), banners_.begin(), banners_.end());
    parts.push_back(tabWidget_);
    FocusOrder::chain(parts);
}

void StoragePage::go(StorageTab tab, std::optional<FilesMode> mode) {
    select(tab);
    if (mode) filesMode_->setMode(*mode);
}

void StoragePage::explore(const std::string& path) {
    const std::string& home = store_.home();
    store_.setExplorerRoot(home);
    store_.open(home, false);
    store_.open(path, false);
    select(StorageTab::explorer);
}

// A click on the selected tab changes nothing; another tab's widget replaces the old one, whose
// view state goes with it.
void StoragePage::select(StorageTab tab) {
    if (tab == tab_) return;
    tab_ = tab;
    strip_->setSelection(tab);
    QWidget* old = tabWidget_;
    tabWidget_ = makeStorageTab(tab, context_, old->parentWidget());
    delete column_->replaceWidget(old, tabWidget_); // the old item is ours to free
    old->hide();
    old->deleteLater(); // the call may come from inside the old tab
    keepScreenOrder();
}

} // namespace quillmere

#include "moc_StoragePage.cpp"
