#include "Features/Devices/DevicesPage.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/CardGrid.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

namespace {

// The time of day as the user's locale writes it, without a date.
std::string shortTime(Date when) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(when * 1000));
    return ss(QLocale::system().toString(local.time(), QLocale::ShortFormat));
}

} // namespace

DeviceCard::DeviceCard(const DevicesPresenter::Card& card, QWidget* parent)
    : DeviceCard(card, new Label(qs(card.state), Theme::font(TextStyle::caption), card.stateHue), parent) {}

DeviceCard::DeviceCard(const DevicesPresenter::Card& card, Label* state, QWidget* parent)
    : Card(qs(card.title), card.symbol, state, false, parent), card_(card), state_(state) {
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

void DeviceCard::setStats(const std::vector<DevicesPresenter::Stat>& stats) {
    while (QLayoutItem* item = statsLine_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& s : stats) statsLine_->addWidget(new StatItem(qs(s.label), qs(s.value), std::nullopt, std::nullopt, statsRow_));
    statsLine_->addStretch(1);
}

void DeviceCard::setCard(const DevicesPresenter::Card& card) {
    if (card == card_) return;
    setTitle(qs(card.title));
    state_->setTextIfChanged(qs(card.state));
    state_->setHue(card.stateHue);
    battery_->setVisible(card.battery.has_value());
    bar_->setFraction(card.battery.value_or(0));
    bar_->setHue(card.batteryHue);
    batteryText_->setTextIfChanged(qs(card.batteryText));
    note_->setVisible(card.noBatteryNote);
    if (card.stats != card_.stats) setStats(card.stats);
    setAccessibleName(qs(card.title) + QStringLiteral(", ") + qs(card.state));
    card_ = card;
}

bool DeviceCard::showsNote() const { return !note_->isHidden(); }

std::vector<std::pair<QString, QString>> DeviceCard::stats() const {
    std::vector<std::pair<QString, QString>> out;
    for (const auto* item : statsRow_->findChildren<StatItem*>(QString(), Qt::FindDirectChildrenOnly))
        out.emplace_back(item->findChildren<Label*>().front()->text(), item->valueLabel()->text());
    return out;
}

DevicesPage::DevicesPage(AppModel& model, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::devices), pageHeader(Page::devices),
                   {.subtitle = qs(DevicesPresenter::kChecking), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model) {
    empty_ = new EmptyState(qs(DevicesPresenter::kEmptyTitle), std::string(DevicesPresenter::kEmptySymbol),
                            qs(DevicesPresenter::kEmptyMessage), this);
    addCard(empty_, CardSpan::full);
    connect(&model_, &AppModel::snapshotApplied, this, &DevicesPage::refresh);
    connect(&model_, &AppModel::hasFirstSampleChanged, this, &DevicesPage::refresh);
    refresh();
}

bool DevicesPage::showsEmptyState() const { return !empty_->isHidden(); }

void DevicesPage::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    if (stale_) refresh();
}

void DevicesPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    if (!isVisible() && !cards_.empty()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    const auto view = DevicesPresenter::present(model_.snapshot(), shortTime);
    setSubtitle(qs(view.subtitle));
    empty_->setVisible(view.empty);
    std::vector<std::string> ids, shownIds;
    for (const auto& c : view.cards) ids.push_back(c.id);
    for (const auto* c : cards_) shownIds.push_back(c->card().id);
    if (ids == shownIds) {
        for (size_t i = 0; i < cards_.size(); ++i) cards_[i]->setCard(view.cards[i]);
        return;
    }
    for (DeviceCard* c : cards_) {
        grid()->removeWidget(c);
        c->deleteLater();
    }
    cards_.clear();
    for (const auto& c : view.cards) {
        auto* card = new DeviceCard(c, this);
        addCard(card);
        cards_.push_back(card);
    }
}

} // namespace quillmere
