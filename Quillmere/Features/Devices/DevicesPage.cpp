/*
 * Shows the Bluetooth devices of the model's snapshot as cards that live on between updates. A new
 * snapshot or a change of the first-sample state leads to refresh(), which gets a View from
 * DevicesPresenter and passes its cards to cards_. That member matches them to widgets by device
 * id and calls back into the page to make, update or remove a DeviceCard. A DeviceCard compares
 * the new data with what it holds before it touches its widgets.
 */
#include "Features/Devices/DevicesPage.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

namespace {

// The time of day as the user's locale writes it, without a date.
std::string shortTime(Date when) {
    // Date counts seconds and Qt wants milliseconds, so 1.5 becomes 1500; the result is in local
    // time.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(when * 1000));
    return ss(QLocale::system().toString(local.time(), QLocale::ShortFormat));
}

} // namespace

// The state label has to exist before the Card base is built, as that takes it as an argument.
// Delegating lets state_ keep the same pointer for later updates.
DeviceCard::DeviceCard(const DevicesPresenter::Card& card, QWidget* parent)
    : DeviceCard(card, new Label(qs(card.state), Theme::font(TextStyle::caption), card.stateHue), parent) {}

DeviceCard::DeviceCard(const DevicesPresenter::Card& card, Label* state, QWidget* parent)
    : Card(qs(card.title), card.symbol, state, false, parent), card_(card), state_(state) {
    // The battery line and the note are both built whatever the device reports, and only their
    // visibility changes. A device that starts to report a level therefore needs no new card.
    battery_ = new QWidget(this);
    auto* line = new QHBoxLayout(battery_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    bar_ = new UsageBar(card.battery.value_or(0), card.batteryHue, 8, battery_);
    line->addWidget(bar_, 1, Qt::AlignVCenter);
    batteryText_ = new Label(qs(card.batteryText), Theme::font(TextStyle::body), Foreground::primary, battery_);
    line->addWidget(batteryText_, 0, Qt::AlignVCenter);
    addContent(battery_);
    note_ = new UnavailableNote(qs(DevicesPresenter::kNoBattery), this);
    addContent(note_);
    statsRow_ = new QWidget(this);
    statsLine_ = new QHBoxLayout(statsRow_);
    statsLine_->setContentsMargins(0, 0, 0, 0);
    statsLine_->setSpacing(20);
    addContent(statsRow_);
    setStats(card.stats);
    battery_->setVisible(card.battery.has_value());
    note_->setVisible(card.noBatteryNote);
    setAccessibleName(qs(card.title) + QStringLiteral(", ") + qs(card.state));
}

// Taking an item out of the layout frees neither the item nor its widget, so both are deleted. The
// stretch at the end has no widget, and deleting null does nothing. Deleting at once rather than
// later keeps old items out of what stats() finds among the row's children.
void DeviceCard::setStats(const std::vector<DevicesPresenter::Stat>& stats) {
    while (QLayoutItem* item = statsLine_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& s : stats) statsLine_->addWidget(new StatItem(qs(s.label), qs(s.value), std::nullopt, std::nullopt, statsRow_));
    statsLine_->addStretch(1);
}

void DeviceCard::setCard(const DevicesPresenter::Card& card) {
    // Most of the work below is skipped when nothing has changed, which also covers being passed
    // this card's own card_.
    if (card == card_) return;
    setTitle(qs(card.title));
    state_->setTextIfChanged(qs(card.state));
    state_->setHue(card.stateHue);
    battery_->setVisible(card.battery.has_value());
    bar_->setFraction(card.battery.value_or(0));
    bar_->setHue(card.batteryHue);
    batteryText_->setTextIfChanged(qs(card.batteryText));
    note_->setVisible(card.noBatteryNote);
    // Rebuilding the row means new widgets, so it happens only for changed stats. The test needs
    // the previous ones, which is why card_ is assigned at the end.
    if (card.stats != card_.stats) setStats(card.stats);
    Accessibility::setName(this, qs(card.title) + QStringLiteral(", ") + qs(card.state));
    card_ = card;
}

// isHidden() gives the state set on the note itself; isVisible() would also be false while the
// page around it is not shown.
bool DeviceCard::showsNote() const { return !note_->isHidden(); }

// Reads the texts back from the widgets, not from card_. Only direct children of the row count, in
// the order in which setStats() created them, and a StatItem's first Label is taken as its
// caption.
std::vector<std::pair<QString, QString>> DeviceCard::stats() const {
    std::vector<std::pair<QString, QString>> out;
    for (const auto* item : statsRow_->findChildren<StatItem*>(QString(), Qt::FindDirectChildrenOnly))
        out.emplace_back(item->findChildren<Label*>().front()->text(), item->valueLabel()->text());
    return out;
}

// The subtitle says that Bluetooth is being checked until the first refresh() replaces it. The
// callbacks capture the page, so cards_ must not be used beyond its lifetime.
DevicesPage::DevicesPage(AppModel& model, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::devices), pageHeader(Page::devices),
                   {.subtitle = qs(DevicesPresenter::kChecking), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model),
      cards_({.key = [](const DevicesPresenter::Card& c) { return c.id; },
              .make =
                  [this](const DevicesPresenter::Card& c) {
                      auto* card = new DeviceCard(c, this);
                      addCard(card);
                      return card;
                  },
              .update = [](DeviceCard& card, const DevicesPresenter::Card& c) { card.setCard(c); },
              .remove =
                  [this](DeviceCard* card) {
                      // The card leaves the grid at once but is destroyed only when control is
                      // back in the event loop.
                      grid()->removeWidget(card);
                      card->deleteLater();
                  }}) {
    empty_ = new EmptyState(qs(DevicesPresenter::kEmptyTitle), std::string(DevicesPresenter::kEmptySymbol),
                            qs(DevicesPresenter::kEmptyMessage), this);
    addCard(empty_, CardSpan::full);
    refreshOn(&model_, &AppModel::snapshotApplied);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
}

bool DevicesPage::showsEmptyState() const { return !empty_->isHidden(); }

// The empty state and the cards come from the same View, so they change together in one pass.
void DevicesPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    const auto view = DevicesPresenter::present(model_.snapshot(), shortTime);
    setSubtitle(qs(view.subtitle));
    empty_->setVisible(view.empty);
    cards_.sync(view.cards); // a device that comes, goes or moves rebuilds the grid in the new order
}

} // namespace quillmere

#include "moc_DevicesPage.cpp"
