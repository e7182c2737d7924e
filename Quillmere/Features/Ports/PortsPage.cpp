/*
 * Shows the listening sockets as rows in one card and lets the user stop a socket's owner.
 * refresh() has the presenter turn the current snapshot into rows, and rows_ matches them to
 * widgets by id through the callbacks given in the constructor. A row's button sends its stored
 * row to stop(), which looks the owner up again in the snapshot of that moment before handing it
 * to ProcessActions with the confirmer.
 */
#include "Features/Ports/PortsPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "App/ProcessActions.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"
#include "Features/Shared/ProcessLookup.h"
#include "Features/Shared/TwoLineText.h"

namespace quillmere {

namespace P = PortsPresenter;

namespace {

// Each row has a layout of its own, so fixed widths are what line up the port and protocol columns
// from row to row.
constexpr int kPortWidth = 70;
constexpr int kProtoWidth = 36;

// Only the two reaches that fill() shows as a badge matter here: elevated for all interfaces, good
// for local only.
HealthCategory::Status badgeStatus(P::Reach reach) {
    return reach == P::Reach::allInterfaces ? HealthCategory::Status::elevated : HealthCategory::Status::good;
}

} // namespace

PortRowWidget::PortRowWidget(const P::Row& row, QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    port_ = new Label(QString(), Theme::font(TextStyle::callout, QFont::DemiBold), Foreground::primary, this);
    port_->setFixedWidth(kPortWidth);
    line->addWidget(port_, 0, Qt::AlignVCenter);
    proto_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, this);
    proto_->setFixedWidth(kProtoWidth);
    proto_->setAlignment(Qt::AlignCenter);
    line->addWidget(proto_, 0, Qt::AlignVCenter);
    owner_ = new TwoLineText(QString(), QString(), this);
    line->addWidget(owner_, 1);
    badge_ = new StatusBadge(QString(), badgeStatus(row.reach), this);
    line->addWidget(badge_, 0, Qt::AlignVCenter);
    address_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, this);
    line->addWidget(address_, 0, Qt::AlignVCenter);
    stop_ = new Button(qs(P::kStop), Button::Role::secondary, this);
    stop_->setControlSize(Button::Size::small);
    line->addWidget(stop_, 0, Qt::AlignVCenter);
    // Reads row_ at the click, so the signal carries the latest row set, not the one the widget
    // was built with.
    connect(stop_, &Button::clicked, this, [this] { emit stopRequested(row_); });
    // Called directly because setRow() would skip a row equal to the default row_ and leave the
    // labels empty.
    fill(row);
}

void PortRowWidget::setRow(const P::Row& row) {
    if (row != row_) fill(row);
}

void PortRowWidget::fill(const P::Row& row) {
    port_->setTextIfChanged(qs(row.port));
    proto_->setTextIfChanged(qs(row.proto));
    owner_->setTexts(qs(row.owner), qs(row.application));
    // Exactly one of badge and address shows. The hidden one keeps its old text, which is replaced
    // before it can show again.
    const bool badge = row.reach != P::Reach::address;
    if (badge) badge_->setStatus(qs(row.reachText), badgeStatus(row.reach));
    else address_->setTextIfChanged(qs(row.reachText));
    badge_->setVisible(badge);
    address_->setVisible(!badge);
    // Without a known owner the button is gone; with an owner that may not be signalled it stays
    // visible but disabled.
    stop_->setVisible(row.hasOwner);
    stop_->setEnabled(row.canStop);
    Accessibility::setName(stop_, qs(row.stopName));
    // Kept for the comparison in setRow() and as the payload of stopRequested().
    row_ = row;
}

// The page keeps a reference to the confirmer, so one passed in must outlive it. The row callbacks
// read card_ and column_ through this when they run, which is why they can be set up before the
// body creates either; no row may be synced before then.
PortsPage::PortsPage(AppModel& model, QWidget* parent, Confirmer* confirmer)
    : PageScaffold(&model, samplingKeys(Page::ports), pageHeader(Page::ports),
                   {.subtitle = qs(P::kSubtitle), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model),
      confirmer_(confirmer ? *confirmer : ProcessActions::defaultConfirmer()),
      rows_({.key = [](const P::Row& r) { return r.id; },
             .make =
                 [this](const P::Row& r) {
                     auto* row = new PortRowWidget(r, card_);
                     connect(row, &PortRowWidget::stopRequested, this, &PortsPage::stop);
                     column_->addWidget(row);
                     return row;
                 },
             .update = [](PortRowWidget& w, const P::Row& r) { w.setRow(r); },
             .remove =
                 [this](PortRowWidget* w) {
                     column_->removeWidget(w);
                     // Deletion waits for the event loop, so the widget is taken out of the layout
                     // and hidden at once.
                     w->hide();
                     w->deleteLater();
                 }}) {
    card_ = new Card(qs(P::kCardTitle), std::string(P::kCardSymbol), nullptr, true, this);
    nothing_ = new EmptyState(QString(), std::string(P::kCardSymbol), qs(P::kNothing), EmptyState::Ground::card, card_);
    card_->addContent(nothing_);
    auto* rows = new QWidget(card_);
    column_ = new QVBoxLayout(rows);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
    card_->addContent(rows);
    addCard(card_);
    refreshOn(&model_, &AppModel::snapshotApplied);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
}

void PortsPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    const auto view = P::present(model_.snapshot(), [this](const std::string& key) { return model_.appName(key); });
    // The empty state and the rows share the card, and the empty state shows only while there are
    // no rows.
    nothing_->setVisible(view.rows.empty());
    rows_.sync(view.rows);
}

void PortsPage::stop(const P::Row& row) {
    if (!row.hasOwner) return;
    // A copy: a snapshot applied while the confirmation is open replaces the one read here.
    const ProcessSnapshot* owner = processWithPid(model_.snapshot(), row.pid);
    // The process may have left the snapshot since the row was filled; then there is nothing to
    // stop.
    if (!owner) return;
    const ProcessSnapshot process = *owner;
    // Copied for the same reason: row refers to the widget's own row_, which a refresh can rewrite
    // or delete with the widget.
    const std::string context = row.context;
    // The false asks for an ordinary quit, as the processes page's quit button does, not a forced
    // one.
    ProcessActions::terminate(process, false, context, confirmer_);
}

} // namespace quillmere

#include "moc_PortsPage.cpp"
