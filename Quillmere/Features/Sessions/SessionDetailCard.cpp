/*
 * Puts a finished view of one recording on screen; the texts arrive formatted from the presenter.
 * setView hands the title and figures to the card and its grid, the applications to a keyed list
 * and the launched and quit texts to two lines that hide when absent. The keyed list builds,
 * refills and drops SessionAppRow widgets through the callbacks given in the constructor.
 */
#include "Features/Sessions/SessionDetailCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DesignSystem/AppIcon.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace P = SessionDetailPresenter;

SessionAppRow::SessionAppRow(const P::AppLine& line, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    icon_ = new AppIcon(line.key, P::kIconSize, this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    name_ = new Label(qs(line.name), Theme::font(TextStyle::body), Foreground::primary, this);
    name_->setSingleLine(true);
    // The name takes the spare width, so the figure keeps its own and stays at the right edge.
    row->addWidget(name_, 1, Qt::AlignVCenter);
    // Theme's figure family has tabular digits, so the figures line up row under row.
    figure_ = new Label(qs(line.figure), Theme::font(TextStyle::callout), Foreground::secondary, this);
    figure_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(figure_, 0, Qt::AlignVCenter);
}

// Refills a row in place, icon key included, so the row can go on showing its application when
// another session is chosen.
void SessionAppRow::setLine(const P::AppLine& line) {
    icon_->setKey(line.key);
    name_->setTextIfChanged(qs(line.name));
    figure_->setTextIfChanged(qs(line.figure));
}

// The callbacks read appColumn_ when they run, not when they are made. It is still null while
// apps_ is initialised, so nothing may sync the rows before the body has built the column and its
// layout.
SessionDetailCard::SessionDetailCard(QWidget* parent)
    : Card(QString(), std::string(P::kSymbol), nullptr, true, parent),
      apps_({.key = [](const P::AppLine& line) { return line.key; },
             .make =
                 [this](const P::AppLine& line) {
                     auto* row = new SessionAppRow(line, appColumn_);
                     appColumn_->layout()->addWidget(row);
                     return row;
                 },
             .update = [](SessionAppRow& row, const P::AppLine& line) { row.setLine(line); },
             .remove =
                 [this](SessionAppRow* row) {
                     appColumn_->layout()->removeWidget(row);
                     // deleteLater waits for the event loop; without hiding, the row would stay
                     // visible at its old place until then.
                     row->hide();
                     row->deleteLater();
                 }}) {
    stats_ = new StatGrid(P::kColumns, this);
    addContent(stats_);
    addContent(new Label(qs(P::kTopApplications), Theme::font(TextStyle::subheadline, QFont::DemiBold),
                         Foreground::primary, this));
    appColumn_ = new QWidget(this);
    auto* column = new QVBoxLayout(appColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    addContent(appColumn_);
    launched_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, this);
    launched_->setWordWrap(true);
    // Hidden widgets take no room in a Qt layout, so the line leaves no gap before a view brings
    // text for it.
    launched_->hide();
    addContent(launched_);
    quit_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, this);
    quit_->setWordWrap(true);
    quit_->hide();
    addContent(quit_);
}

void SessionDetailCard::setView(const P::View& view) {
    setTitle(qs(view.title));
    std::vector<StatGrid::Item> items;
    for (const P::Stat& stat : view.stats) items.push_back({.label = qs(stat.label), .value = qs(stat.value), .color = {}});
    stats_->setItems(items);
    apps_.sync(view.apps);
    // An absent text also empties the label, so nothing of the session shown before stays in it.
    launched_->setText(qs(view.launched.value_or(std::string())));
    launched_->setVisible(view.launched.has_value());
    quit_->setText(qs(view.quit.value_or(std::string())));
    quit_->setVisible(view.quit.has_value());
    view_ = view;
}

} // namespace quillmere

#include "moc_SessionDetailCard.cpp"
