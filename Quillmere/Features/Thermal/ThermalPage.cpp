#include "Features/Thermal/ThermalPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = ThermalPresenter;

namespace {

// "Fan 1 ........ 1200 rpm" over the fan's range.
class FanBlock final : public QWidget {
public:
    explicit FanBlock(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        label_ = new Label({}, Theme::font(TextStyle::body), Foreground::primary, this);
        speed_ = new Label({}, Theme::valueFont(), Foreground::primary, this);
        line->addWidget(label_);
        line->addStretch(1);
        line->addWidget(speed_);
        column->addLayout(line);
        bar_ = new UsageBar(0, Hues::accent, 6, this);
        column->addWidget(bar_);
    }

    void set(const P::Fan& fan) {
        label_->setTextIfChanged(qs(fan.label));
        speed_->setTextIfChanged(qs(fan.speed));
        bar_->setVisible(fan.fraction.has_value());
        bar_->setFraction(fan.fraction.value_or(0));
        bar_->setHue(fan.hue);
    }

private:
    Label* label_ = nullptr;
    Label* speed_ = nullptr;
    UsageBar* bar_ = nullptr;
};

} // namespace

ThermalPage::ThermalPage(AppModel& model, QWidget* parent) : MetricPage(model, Page::thermal, parent) {
    badge_ = new StatusBadge({}, HealthCategory::Status::good);
    Card* state = metricCard(P::kStateCard, this, badge_);
    figures_ = new FigureRow(2, 2, 24, state);
    state->addContent(figures_);
    chart_ = new MetricChart(P::chart(), state);
    state->addContent(chart_);

    Card* fans = metricCard(P::kFansCard, this);
    fanSentence_ = new Label({}, Theme::font(TextStyle::body), Foreground::secondary, fans);
    fanSentence_->setWordWrap(true);
    fans->addContent(fanSentence_);
    fans_ = new KeyedColumn(12, fans);
    fans->addContent(fans_);

    Card* sensors = metricCard(P::kSensorsCard, this);
    sensorsNote_ = new UnavailableNote({}, sensors);
    sensors->addContent(sensorsNote_);
    sensors_ = new KeyedColumn(8, sensors);
    sensors->addContent(sensors_);

    for (Card* c : {state, fans, sensors}) addCard(c);
    begin();
}

void ThermalPage::refresh(bool relabel) {
    chart_->refresh(model_.live());
    if (relabel) chart_->relabel();
    auto view = P::present(model_.snapshot().thermal);
    if (filled_ && view == shown_) return;

    badge_->setStatus(qs(view.badge.label), view.badge.status);
    figures_->setFigure(0, view.cpu);
    figures_->setFigure(1, view.gpu);
    figures_->setStats(view.stats);
    chart_->setVisible(view.chart);

    fanSentence_->setVisible(view.fanSentence.has_value());
    fanSentence_->setTextIfChanged(qs(view.fanSentence.value_or("")));
    std::vector<std::string> fanIds;
    for (const auto& f : view.fans) fanIds.push_back(std::to_string(f.id));
    fans_->sync(
        fanIds, [](size_t, QWidget* parent) { return new FanBlock(parent); },
        [&](QWidget* w, size_t i) { static_cast<FanBlock*>(w)->set(view.fans[i]); });

    sensorsNote_->setVisible(view.sensorsNote.has_value());
    sensorsNote_->setReason(qs(view.sensorsNote.value_or("")));
    std::vector<std::string> groups;
    for (const auto& g : view.sensors) groups.push_back(g.key);
    sensors_->sync(
        groups,
        [&](size_t i, QWidget* parent) {
            auto* row = new KeyValueRow(qs(view.sensors[i].key), qs(view.sensors[i].value), parent);
            // "avg 50 °C · max 60 °C" reads as one figure; it never breaks.
            row->valueLabel()->setWordWrap(false);
            return row;
        },
        [&](QWidget* w, size_t i) { static_cast<KeyValueRow*>(w)->setValue(qs(view.sensors[i].value)); });
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere
