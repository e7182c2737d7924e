/*
 * Builds the state, fans and sensors cards once, then fills the same widgets from each snapshot.
 * The presenter turns the thermal readings into a view, which is compared with the one last shown,
 * so the cards are touched only when something in it differs. The chart stands outside that
 * comparison and follows the live data. With an absent view the cards are left as they are and the
 * absent area is switched on instead.
 */
#include "Features/Thermal/ThermalPage.h"

#include <tuple>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = ThermalPresenter;

ThermalPage::ThermalPage(AppModel& model, QWidget* parent)
    : MetricPage(model, Page::thermal, parent), absent_(this, P::noSensors()) {
    badge_ = new StatusBadge({}, HealthCategory::Status::good);
    Card* state = metricCard(P::kStateCard, this, badge_);
    std::tie(figures_, chart_) = addFiguresAndChart(state, 2, 2, 24, P::chart());

    Card* fans = metricCard(P::kFansCard, this);
    fanSentence_ = new Label({}, Theme::font(TextStyle::body), Foreground::secondary, fans);
    fanSentence_->setWordWrap(true);
    fans->addContent(fanSentence_);
    fans_ = new LineList({.rowHeight = 36, .barHeight = 6}, fans);
    fans->addContent(fans_);

    Card* sensors = metricCard(P::kSensorsCard, this);
    sensorsNote_ = new UnavailableNote({}, sensors);
    sensors->addContent(sensorsNote_);
    sensors_ = new LineList({.rowHeight = 26}, sensors);
    sensors->addContent(sensors_);

    for (Card* c : {state, fans, sensors}) addCard(c);
    absent_.setCards({state, fans, sensors});
}

void ThermalPage::present(bool relabel) {
    const SystemSnapshot& snapshot = model_.snapshot();
    auto view = P::present(snapshot.thermal, !snapshot.gpu.isAbsent());
    // Ahead of the early return on purpose: the curves must take in live data even when the
    // figures and texts come out equal.
    if (!view.absent) chart_->refresh(model_.live(), relabel);
    // Without filled_, a first view equal to a default-constructed one would count as shown and
    // the widgets would never be filled.
    if (filled_ && view == shown_) return;

    absent_.show(view.absent.has_value());
    if (!view.absent) {
        badge_->setVisible(view.badge.has_value());
        if (view.badge) badge_->setStatus(qs(view.badge->label), view.badge->status);
        figures_->setFigure(0, view.cpu);
        // The second figure stays in the row and is only hidden, so a GPU reading can come and go
        // without rebuilding it.
        figures_->figure(1)->setVisible(view.gpu.has_value());
        if (view.gpu) figures_->setFigure(1, *view.gpu);
        figures_->setStats(view.stats);

        fanSentence_->setVisible(view.fanSentence.has_value());
        fanSentence_->setTextIfChanged(qs(view.fanSentence.value_or("")));
        std::vector<ListLine> fans;
        for (const auto& f : view.fans)
            fans.push_back({.id = std::to_string(f.id), .title = f.label, .figure = f.speed,
                            .figureTone = Foreground::primary, .bar = f.fraction, .hue = f.hue});
        fans_->setLines(std::move(fans));

        sensorsNote_->setVisible(view.sensorsNote.has_value());
        sensorsNote_->setReason(qs(view.sensorsNote.value_or("")));
        std::vector<ListLine> sensors;
        for (const auto& g : view.sensors)
            sensors.push_back({.id = g.label, .title = g.key, .titleTone = Foreground::secondary, .figure = g.value,
                               .figureTone = Foreground::primary});
        sensors_->setLines(std::move(sensors));
    }
    // Last, because the steps above still read the view. An absent view is stored too, so the next
    // one with readings differs from it and refills the cards.
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere

#include "moc_ThermalPage.cpp"
