/*
 * Builds two cards of widgets once in the constructor, then refills them through present, which
 * turns the model's snapshot into a MemoryPresenter view and hands its parts to the widgets. The
 * chart reads the live data instead and refreshes on each call. The rest is skipped when the new
 * view equals shown_, so unchanged figures cause no work in the widgets.
 */
#include "Features/Memory/MemoryPage.h"

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = MemoryPresenter;

MemoryPage::MemoryPage(AppModel& model, QWidget* parent) : MetricPage(model, Page::memory, parent) {
    badge_ = new StatusBadge({}, HealthCategory::Status::good);
    Card* usage = metricCard(P::kUsageCard, this, badge_);
    figures_ = new FigureRow(1, 3, 8, usage);
    usage->addContent(figures_);
    composition_ = new StackedBar(usage);
    usage->addContent(composition_);
    legend_ = new StatGrid(5, usage);
    usage->addContent(legend_);
    chart_ = new MetricChart(P::chart(), usage);
    usage->addContent(chart_);
    usage->addContent(new UnavailableNote(qs(P::kPressureNote), usage));

    Card* apps = metricCard(P::kAppsCard, this);
    apps_ = new LineList({.rowHeight = 40, .clickable = true, .iconSize = 24, .barHeight = 4}, apps);
    apps->addContent(apps_);
    connect(apps_, &LineList::rowActivated, this, [this](const std::string& key) { model_.navigation().openApplication(key); });

    for (Card* c : {usage, apps}) addCard(c);
}

void MemoryPage::present(bool relabel) {
    chart_->refresh(model_.live(), relabel);
    auto view = P::present(model_.snapshot());
    // The chart has been refreshed already, so this return skips only what comes from the view.
    // filled_ lets the first call through, when shown_ is still a default View that was never
    // drawn.
    if (filled_ && view == shown_) return;
    setSubtitle(view.subtitle ? std::optional(qs(*view.subtitle)) : std::nullopt);
    badge_->setVisible(view.badge.has_value());
    if (view.badge) badge_->setStatus(qs(view.badge->label), view.badge->status);
    figures_->setFigure(0, view.used);
    figures_->setStats(view.swap);
    std::vector<StackedBar::Segment> segments;
    for (const auto& s : view.composition) segments.push_back({s.label, s.value, s.hue, s.opacity});
    composition_->setSegments(std::move(segments), view.total);
    legend_->setItems(statItems(view.legend));
    apps_->setLines(appLines(view.apps));
    // The move has to come last, since the lines above still read view.
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere

#include "moc_MemoryPage.cpp"
