/*
 * Holds the scrolling column that a files tab stacks its blocks in, and the count line with its
 * select link that stands over a list. The column puts each new block above a closing stretch,
 * while the count line turns one button into two signals according to the text last set on it.
 */
#include "Features/Storage/Files/TabColumn.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "DesignSystem/Button.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/MinimalScroller.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Storage/Files/FileListPresenter.h"

namespace quillmere {

TabColumn::TabColumn(const QString& name, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    MinimalScroller::apply(scroll_);
    // A Tab stop while it scrolls, so the keys scroll the tab.
    scrollStop(scroll_, name, 16);
    auto* body = new QWidget(scroll_);
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 80);
    column_->setSpacing(12);
    // Takes up the spare height below the blocks, so a short tab keeps them at the top. It must
    // stay the last item, as add() counts on it.
    column_->addStretch(1);
    scroll_->setWidget(body);
    // Has to follow setWidget(), which turns the background fill on.
    body->setAutoFillBackground(false);
    outer->addWidget(scroll_);
}

void TabColumn::add(QWidget* block, Qt::Alignment alignment) {
    // With two blocks and the stretch, count() is 3 and the new block goes in at index 2, just
    // before the stretch.
    column_->insertWidget(column_->count() - 1, block, 0, alignment);
}

ListCountRow::ListCountRow(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    summary_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, this);
    row->addWidget(summary_);
    row->addStretch(1);
    selectAll_ = new Button(QString(), Button::Role::link, this);
    selectAll_->setControlSize(Button::Size::small);
    selectAll_->setFont(Theme::font(TextStyle::caption));
    row->addWidget(selectAll_);
    connect(selectAll_, &Button::clicked, this, [this] {
        if (selects_)
            emit selectAllChosen();
        else
            emit deselectAllChosen();
    });
}

// Without a link text the button is hidden and keeps its old text and meaning. Otherwise a text
// equal to kSelectAll makes a click select all, and a different one makes it deselect all.
void ListCountRow::setTexts(const std::string& summary, const std::optional<std::string>& selectAll) {
    summary_->setTextIfChanged(qs(summary));
    selectAll_->setVisible(selectAll.has_value());
    if (!selectAll) return;
    selects_ = *selectAll == FileListPresenter::kSelectAll;
    if (selectAll_->text() != qs(*selectAll)) selectAll_->setText(qs(*selectAll));
}

} // namespace quillmere

#include "moc_TabColumn.cpp"
