/*
 * Ties a tab strip that works by index to StorageTab values. Titles, symbols and badges come from
 * the presenter in the order of allStorageTabs, and indexOf searches that same array, so position
 * is the only link between a button and its tab. A click stores the new selection before tabChosen
 * goes out, so slots already read it from selection().
 */
#include "Features/Storage/Components/StorageTabStrip.h"

#include <algorithm>

#include "DesignSystem/Text.h"
#include "Features/Storage/Components/StorageTabStripPresenter.h"

namespace quillmere {

namespace P = StorageTabStripPresenter;

namespace {

std::vector<TabStrip::Tab> tabs(StorageTab selection, const std::map<StorageTab, std::string>& badges) {
    std::vector<TabStrip::Tab> out;
    for (const P::Tab& t : P::present(selection, badges))
        out.push_back({.title = qs(t.title), .symbol = t.symbol, .badge = t.badge ? std::optional(qs(*t.badge)) : std::nullopt});
    return out;
}

int indexOf(StorageTab tab) {
    const auto at = std::find(allStorageTabs.begin(), allStorageTabs.end(), tab);
    return static_cast<int>(at - allStorageTabs.begin());
}

} // namespace

// The base is constructed before selection_, so the first tabs are built from a literal overview
// instead of the member.
StorageTabStrip::StorageTabStrip(QWidget* parent) : TabStrip(tabs(StorageTab::overview, {}), parent) {
    setAccessibleName(QStringLiteral("Storage tabs"));
    setCurrent(indexOf(selection_));
    connect(this, &TabStrip::chosen, this, [this](int index) {
        selection_ = allStorageTabs.at(static_cast<size_t>(index));
        emit tabChosen(selection_);
    });
}

void StorageTabStrip::setSelection(StorageTab tab) {
    selection_ = tab;
    setCurrent(indexOf(tab));
}

void StorageTabStrip::setBadges(const std::map<StorageTab, std::string>& badges) {
    if (badges == badges_) return;
    badges_ = badges;
    const auto shown = tabs(selection_, badges_);
    // Each tab is written again, so one whose key has left the map is given nullopt in place of
    // its old text.
    for (int i = 0; i < count(); ++i) setBadge(i, shown[static_cast<size_t>(i)].badge);
}

QAbstractButton* StorageTabStrip::tabButton(StorageTab tab) const { return TabStrip::tabButton(indexOf(tab)); }

} // namespace quillmere

#include "moc_StorageTabStrip.cpp"
