/*
 * Fills a page's frame with one full-width empty-state card, checked again after each applied
 * snapshot.
 */
#include "Features/Root/PlaceholderPage.h"

#include "App/AppModel.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Text.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

PlaceholderPage::PlaceholderPage(AppModel& model, Page page, QWidget* parent)
    : PageScaffold(&model, samplingKeys(page), pageHeader(page), {}, parent), model_(model), page_(page) {
    connect(&model_, &AppModel::snapshotApplied, this, &PlaceholderPage::refresh);
    refresh();
}

// The empty state may change with the machine (a battery appears, a project starts).
void PlaceholderPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    auto empty = PlaceholderPresenter::emptyState(page_, model_.snapshot());
    // Equal content keeps the card, so snapshots don't rebuild it needlessly; the state_ test lets
    // the first call through to build one.
    if (state_ && empty == empty_) return;
    empty_ = std::move(empty);
    if (state_) {
        // The old card leaves the grid at once, though its deletion waits for the event loop.
        grid()->removeWidget(state_);
        state_->deleteLater();
    }
    state_ = new EmptyState(qs(empty_.title), empty_.symbol, qs(empty_.message), this);
    addCard(state_, CardSpan::full);
}

} // namespace quillmere
