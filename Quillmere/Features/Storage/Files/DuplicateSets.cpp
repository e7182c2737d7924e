/*
 * Shows groups of duplicate files as titled lists under a header with two selection buttons. The
 * constructor makes the fixed parts once; each setView then refreshes the texts and button states,
 * rebuilds the lists only if the groups differ from those last built, and applies the selection to
 * them. Clicks, ticks and removals leave as signals, and the host answers with another setView.
 */
#include "Features/Storage/Files/DuplicateSets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DesignSystem/Button.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/Divider.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Focus/FocusOrder.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"
#include "Features/Storage/Files/FileListPresenter.h"

namespace quillmere {

namespace P = LargeFilesPresenter;

DuplicateSets::DuplicateSets(QDBusConnection bus, QWidget* parent) : QWidget(parent), bus_(std::move(bus)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    header_ = new Label(QString(), Theme::font(TextStyle::callout, QFont::Medium), Foreground::primary, this);
    top->addWidget(header_);
    top->addStretch(1);
    selectExtra_ = new Button(qs(P::kSelectExtraCopies), Button::Role::secondary, this);
    selectExtra_->setControlSize(Button::Size::small);
    deselect_ = new Button(qs(FileListPresenter::kDeselectAll), Button::Role::secondary, this);
    deselect_->setControlSize(Button::Size::small);
    top->addWidget(selectExtra_);
    top->addWidget(deselect_);
    column->addLayout(top);
    empty_ = new EmptyState(QString(), "checkmark.circle", qs(P::kNoDuplicates), EmptyState::Ground::card, this);
    column->addWidget(empty_);
    // The sets have a container and layout of their own, so a rebuild can empty setsLayout_
    // without touching the header, buttons or empty state.
    sets_ = new QWidget(this);
    setsLayout_ = new QVBoxLayout(sets_);
    setsLayout_->setContentsMargins(0, 0, 0, 0);
    setsLayout_->setSpacing(8);
    column->addWidget(sets_);
    connect(selectExtra_, &Button::clicked, this, &DuplicateSets::selectExtraChosen);
    connect(deselect_, &Button::clicked, this, &DuplicateSets::deselectAllChosen);
}

void DuplicateSets::setView(const P::DuplicatesView& view, const std::set<std::string>& selection) {
    header_->setTextIfChanged(qs(view.header));
    selectExtra_->setEnabled(view.canSelectExtra);
    deselect_->setEnabled(view.canDeselect);
    empty_->setVisible(view.groups.empty());
    // A change of ticks alone leaves the groups equal and the widgets standing. Rebuilding for it
    // would destroy the very list the user is working in.
    if (view.groups != groups_) {
        groups_ = view.groups;
        // Emptied first, so that no pointer to a list about to be deleted remains.
        lists_.clear();
        while (QLayoutItem* item = setsLayout_->takeAt(0)) {
            // Deletion waits for the event loop, because the host may call setView while handling
            // a signal that one of these lists has just sent.
            if (item->widget()) item->widget()->deleteLater();
            // takeAt hands over the layout item, which does not own its widget, so the two are
            // freed separately.
            delete item;
        }
        for (size_t g = 0; g < groups_.size(); ++g) {
            const auto& group = groups_[g];
            // Dividers go between sets only: three sets get two.
            if (g > 0) setsLayout_->addWidget(new Divider(sets_));
            auto* set = new QWidget(sets_);
            auto* stack = new QVBoxLayout(set);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(2);
            auto* head = new QHBoxLayout;
            head->setSpacing(8);
            auto* title = new Label(qs(group.title), Theme::font(TextStyle::body, QFont::DemiBold), Foreground::primary, set);
            title->setSingleLine(true);
            head->addWidget(title, 0);
            head->addWidget(new Label(qs(group.detail), Theme::font(TextStyle::caption), Foreground::secondary, set));
            head->addStretch(1);
            head->addWidget(new Label(qs(group.save), Theme::font(TextStyle::caption, QFont::DemiBold), Hue::green, set));
            stack->addLayout(head);
            auto* list = new FileRowList(set, bus_);
            list->setGrowsWithContent(true);
            Accessibility::setName(list, qs(group.title));
            std::vector<FileRowItem> items;
            for (const auto& file : group.files)
                items.push_back({.row = file, .selected = false, .toggles = true, .opens = false, .removes = true});
            list->model()->setShowKind(false);
            // The scale is this group's own bytesEach, not the largest file of all the sets.
            list->model()->setMaxBytes(group.bytesEach);
            list->model()->setItems(std::move(items));
            // Connected straight to this object's signals, so the host need not know which list
            // sent them.
            connect(list, &FileRowList::toggleRequested, this, &DuplicateSets::toggleRequested);
            connect(list, &FileRowList::removeRequested, this, &DuplicateSets::removeRequested);
            stack->addWidget(list);
            setsLayout_->addWidget(set);
            lists_.push_back(list);
        }
        // Made after the buttons above them, the sets would come last in the window.
        std::vector<QWidget*> order{selectExtra_, deselect_};
        // The lists are new after each rebuild, so the whole chain is made again: the two buttons,
        // then the lists from top to bottom.
        order.insert(order.end(), lists_.begin(), lists_.end());
        FocusOrder::chain(order);
    }
    // Runs on every call. Freshly built rows start unticked and get their ticks here, as do lists
    // kept from before.
    for (auto* list : lists_) list->model()->setSelection(selection);
}

} // namespace quillmere

#include "moc_DuplicateSets.cpp"
