/*
 * Builds three cards once and afterwards only refills them from the presenter's View. The chart
 * follows the live series on each pass with a battery, while the other widgets are written only
 * when the View differs from the one last shown.
 */
#include "Features/Battery/BatteryPage.h"

#include <tuple>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = BatteryPresenter;

BatteryPage::BatteryPage(AppModel& model, QWidget* parent)
    : MetricPage(model, Page::battery, parent), absent_(this, P::noBattery()) {

    Card* charge = metricCard(P::kChargeCard, this);
    std::tie(charge_, chart_) = addFiguresAndChart(charge, 1, 2, 8, P::chart());
    drain_ = new UnavailableNote({}, charge);
    charge->addContent(drain_);

    Card* health = metricCard(P::kHealthCard, this);
    health_ = new StatGrid(3, health);
    health->addContent(health_);

    Card* energy = metricCard(P::kEnergyCard, this);
    apps_ = new LineList(kAppList, energy);
    energy->addContent(apps_);
    energy->addContent(new UnavailableNote(qs(P::kEnergyNote), energy));

    for (Card* c : {charge, health, energy}) addCard(c);
    absent_.setCards({charge, health, energy});
}

void BatteryPage::present(bool relabel) {
    const SystemSnapshot& s = model_.snapshot();
    const LiveSeries& live = model_.live();
    auto view = P::present(s, live.points(LiveKey::battery), model_.totals().daily());
    // Comes before the comparison below, because the series can gain a point while the texts stay
    // the same, as when the charge rests at 80%.
    if (!view.empty) chart_->refresh(live, relabel);
    // Until the first pass shown_ is only a default View, so filled_ makes that pass write the
    // widgets whatever the comparison says.
    if (filled_ && view == shown_) return;

    absent_.show(view.empty.has_value());
    if (!view.empty) {
        charge_->setFigure(0, view.charge);
        charge_->setStats(view.power);
        drain_->setVisible(view.drainNote.has_value());
        if (view.drainNote) drain_->setReason(qs(*view.drainNote));
        health_->setItems(statItems(view.health));
        apps_->setLines(appLines(view.apps));
    }
    // Moved only now, since the setters above still read from it.
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere

#include "moc_BatteryPage.cpp"
