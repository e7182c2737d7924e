/*
 * Shows the host's file rows a page at a time and keeps the row model, the empty text and the link
 * for more rows in step with them. Rows, selection and options come in through the setters; ticks
 * and openings go out as signals, and a removal goes to the store. page_ follows from rows_ and
 * limit_ and has to be worked out again when either changes. setRows() edits the model in place
 * when it can and otherwise falls back on rebuild().
 */
#include "Features/Storage/Files/RemovableList.h"

#include <QVBoxLayout>

#include "App/Storage/StorageModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Components/FileRowList.h"
#include "Features/Storage/Components/FileRowModel.h"

namespace quillmere {

namespace P = FileListPresenter;

RemovableList::RemovableList(StorageModel& store, QWidget* parent, QDBusConnection bus)
    : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    empty_ = new EmptyState(QString(), "doc.text.magnifyingglass", QString(), EmptyState::Ground::card, this);
    column->addWidget(empty_);
    list_ = new FileRowList(this, std::move(bus));
    list_->setGrowsWithContent(true);
    FocusHandOff::keepOnHide(list_); // a search that leaves no row keeps the keyboard here
    column->addWidget(list_);
    column->addSpacing(8);
    more_ = new Button(QString(), Button::Role::link, this);
    column->addWidget(more_, 0, Qt::AlignHCenter);

    connect(more_, &Button::clicked, this, &RemovableList::showMore);
    connect(list_, &FileRowList::toggleRequested, this, [this](const QString& path) {
        const std::string key = ss(path);
        // erase() returns 0 for a path that was not ticked, so a ticked path is unticked and any
        // other is inserted.
        if (!selection_.erase(key)) selection_.insert(key);
        list_->model()->setSelection(selection_);
        emit selectionEdited(selection_);
    });
    connect(list_, &FileRowList::openRequested, this, &RemovableList::openRequested);
    connect(list_, &FileRowList::removeRequested, this, [this](const QString& path) {
        const std::string key = ss(path);
        // The signal carries only a path, so the full row is looked up here; a path that has left
        // rows_ does nothing.
        for (const auto& row : rows_)
            if (row.path == key) {
                store_.remove({removable(row)}, context_);
                return;
            }
    });
    rebuild();
}

void RemovableList::setRows(const std::vector<FileRowData>& rows, const std::set<std::string>& selection) {
    selection_ = selection;
    if (rows == rows_) {
        list_->model()->setSelection(selection_);
        return;
    }
    // The rows that stay, in order, and none new: take the others out where they stand.
    const auto& shown = list_->model()->items();
    // ... and the tick box's column stays (or stays away).
    bool onlyRemoved =
        rows.size() < rows_.size() && page_.shown == shown.size() && P::ticks(rows) == P::ticks(rows_);
    if (onlyRemoved) {
        // One walk over both lists: j moves on only when an old row equals the next new one. Old A
        // B C D and new A C end with j at 2, so only removals happened; new C A stops at 1, and a
        // changed or added row also leaves j short, which forces a rebuild.
        size_t j = 0;
        for (size_t i = 0; i < rows_.size() && j < rows.size(); ++i)
            if (rows_[i] == rows[j]) ++j;
        onlyRemoved = j == rows.size();
    }
    if (!onlyRemoved) {
        rows_ = rows;
        rebuild();
        return;
    }
    std::set<std::string> kept;
    for (const auto& row : rows) kept.insert(row.path);
    // The paths are copied out first, so the walk over the shown items is over before remove()
    // changes the model.
    std::vector<std::string> gone;
    for (const auto& item : shown)
        if (!kept.contains(item.row.path)) gone.push_back(item.row.path);
    rows_ = rows;
    for (const auto& path : gone) list_->model()->remove(path);
    // Rows further down move up into the page.
    const P::Page next = P::page(rows_.size(), limit_);
    // Taking 3 rows out of a full page of 150 leaves 147 in the model; if later rows can fill the
    // page again, the counts differ and a rebuild brings them in.
    if (rows_.empty() || next.shown != static_cast<size_t>(list_->model()->rowCount())) {
        rebuild();
        return;
    }
    page_ = next;
    list_->model()->setMaxBytes(P::maxBytes(rows_));
    list_->model()->setSelection(selection_);
    more_->setVisible(page_.showMore.has_value());
    if (page_.showMore) more_->setText(qs(*page_.showMore));
}

void RemovableList::setSelection(const std::set<std::string>& selection) {
    selection_ = selection;
    list_->model()->setSelection(selection_);
}

void RemovableList::setOptions(const P::ListOptions& options) {
    if (options.opens == options_.opens && options.showKind == options_.showKind) return;
    options_ = options;
    rebuild();
}

void RemovableList::setEmptyText(const QString& text) { empty_->setTexts(QString(), text); }

void RemovableList::showMore() {
    // The limit only grows: setRows() and rebuild() keep it, so a list once extended stays
    // extended when its rows change.
    limit_ += P::kPageSize;
    // The rows already on show stay; the next page is added below them.
    const size_t before = list_->model()->items().size();
    page_ = P::page(rows_.size(), limit_);
    if (page_.shown > before) {
        auto items = list_->model()->items();
        // Builds the items from the first row up to the new end, then moves over only those past
        // the ones already shown.
        auto more = P::items(rows_, page_.shown, selection_, options_);
        items.insert(items.end(), std::make_move_iterator(more.begin() + static_cast<long>(before)),
                     std::make_move_iterator(more.end()));
        list_->model()->setItems(std::move(items));
    }
    more_->setVisible(page_.showMore.has_value());
    if (page_.showMore) more_->setText(qs(*page_.showMore));
}

void RemovableList::rebuild() {
    page_ = P::page(rows_.size(), limit_);
    list_->model()->setShowKind(options_.showKind);
    list_->model()->setMaxBytes(P::maxBytes(rows_));
    list_->model()->setItems(P::items(rows_, page_.shown, selection_, options_));
    empty_->setVisible(rows_.empty());
    list_->setVisible(!rows_.empty());
    more_->setVisible(page_.showMore.has_value());
    if (page_.showMore) more_->setText(qs(*page_.showMore));
}

} // namespace quillmere

#include "moc_RemovableList.cpp"
