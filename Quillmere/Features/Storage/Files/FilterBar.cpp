/*
 * Keeps one ListFilter in step with the search field, the kind menu and the sort menu, in both
 * directions. A user's change copies the stored filter, alters one field and goes through edit(),
 * which stores and announces it. setFilter() and setKinds() go the other way through showFilter(),
 * which sets the controls with showing_ raised, so a signal a control sends meanwhile stops in
 * edit().
 */
#include "Features/Storage/Files/FilterBar.h"

#include <QHBoxLayout>

#include "DesignSystem/Clickable.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/MenuPicker.h"
#include "DesignSystem/SearchField.h"
#include "DesignSystem/Text.h"

namespace quillmere {

namespace P = FileListPresenter;

FilterBar::FilterBar(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    search_ = new SearchField(qs(P::kSearchPrompt), this);
    // The washed box alone, as the sidebar's capsule; its edge comes with the focus.
    search_->setLook({.radius = 8, .wash = 0.07, .edgeAtRest = false, .paddingX = 10});
    row_->addWidget(search_, 1);

    std::vector<QString> sorts;
    for (const auto& title : P::sortTitles()) sorts.push_back(qs(title));
    sort_ = new MenuPicker(std::move(sorts), this);
    sort_->setFixedWidth(P::kSortMenuWidth);
    sort_->setAccessibleName(QStringLiteral("Sort"));
    setPlainToolTip(sort_, qs(P::kSortTooltip));
    row_->addWidget(sort_);

    connect(search_, &SearchField::textChanged, this, [this](const QString& text) {
        ListFilter next = filter_;
        next.search = ss(text);
        edit(next);
    });
    connect(sort_, &MenuPicker::chosen, this, [this](int index) {
        ListFilter next = filter_;
        // The menu's index is used directly on allSortKeys, so sortTitles() has to list its titles
        // in that order.
        next.sort = allSortKeys.at(static_cast<size_t>(index));
        edit(next);
    });
    showFilter();
}

void FilterBar::edit(const ListFilter& filter) {
    // Choosing the current entry again announces nothing. The filter is stored before the signal,
    // so a listener that calls filter() or setFilter() already meets the new value.
    if (showing_ || filter == filter_) return;
    filter_ = filter;
    emit filterChanged(filter_);
}

void FilterBar::setFilter(const ListFilter& filter) {
    filter_ = filter;
    showFilter();
}

void FilterBar::setKinds(const std::vector<StorageKind>& kinds) {
    // The second test compares having a menu with needing one: no kinds at the start and none
    // offered is already settled and returns here.
    if (kinds == kinds_ && (kind_ != nullptr) == (kinds.size() >= 2)) return;
    kinds_ = kinds;
    entries_ = P::kindEntries(kinds_);
    if (kind_) {
        // This call can come from inside the old menu's own chosen signal, by way of edit() and a
        // listener, so the menu is deleted later and only hidden now.
        kind_->deleteLater();
        kind_->hide();
        kind_ = nullptr;
    }
    if (!entries_.empty()) {
        std::vector<QString> titles;
        for (const auto& entry : entries_) titles.push_back(qs(entry.title));
        kind_ = new MenuPicker(std::move(titles), this);
        kind_->setFixedWidth(P::kKindMenuWidth);
        Accessibility::setName(kind_, QStringLiteral("Kind"));
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].symbol.empty()) kind_->setOptionSymbol(static_cast<int>(i), entries_[i].symbol);
            if (entries_[i].separatorBefore) kind_->addSeparatorBefore(static_cast<int>(i));
        }
        // Position 1 is the sort menu's place until now; inserting there puts the kind menu
        // between search and sort.
        row_->insertWidget(1, kind_);
        // Made after the sort menu, it would follow it and whatever came after in the window.
        FocusOrder::chain({search_, kind_, sort_});
        connect(kind_, &MenuPicker::chosen, this, [this](int index) {
            ListFilter next = filter_;
            // Entry 0 is "All Kinds" and carries no kind, so choosing it clears the kind filter.
            next.kind = entries_.at(static_cast<size_t>(index)).kind;
            edit(next);
        });
    }
    showFilter();
}

void FilterBar::showFilter() {
    showing_ = true;
    // Typing can lead back here through a listener's setFilter(), so text that already matches is
    // not written again under the user's cursor.
    if (search_->text() != qs(filter_.search)) search_->setText(qs(filter_.search));
    for (size_t i = 0; i < allSortKeys.size(); ++i)
        if (allSortKeys[i] == filter_.sort) sort_->setCurrent(static_cast<int>(i));
    if (kind_) kind_->setCurrent(P::kindIndex(entries_, filter_.kind));
    showing_ = false;
}

} // namespace quillmere

#include "moc_FilterBar.cpp"
