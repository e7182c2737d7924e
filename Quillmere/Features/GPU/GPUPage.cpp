/*
 * Builds the GPU page's two cards once and afterwards only shows, hides and refills their widgets
 * from the presenter's view. The last view drawn is kept in shown_, and an equal one leaves the
 * cards alone. The chart stands outside that comparison, because it draws from the model's live
 * data and not from the view.
 */
#include "Features/GPU/GPUPage.h"

#include <tuple>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = GPUPresenter;

GPUPage::GPUPage(AppModel& model, QWidget* parent) : MetricPage(model, Page::gpu, parent), absent_(this, P::noCard()) {
    Card* utilization = metricCard(P::kUtilizationCard, this);
    std::tie(figures_, chart_) = addFiguresAndChart(utilization, 1, 2, 8, P::chart());
    utilizationNote_ = new UnavailableNote({}, utilization);
    utilization->addContent(utilizationNote_);

    Card* apps = metricCard(P::kAppsCard, this);
    perAppNote_ = new UnavailableNote({}, apps);
    apps->addContent(perAppNote_);
    apps_ = new LineList(kAppList, apps);
    apps->addContent(apps_);
    idle_ = new Label({}, Theme::font(TextStyle::body), Foreground::secondary, apps);
    idle_->setWordWrap(true);
    apps->addContent(idle_);

    for (Card* c : {utilization, apps}) addCard(c);
    // The absent area gets the same two cards, so that present() can switch between them and the
    // no-card notice with one call.
    absent_.setCards({utilization, apps});
}

void GPUPage::present(bool relabel) {
    auto view = P::present(model_.snapshot(), model_.totals().daily());
    // Must come before the early return: the curve can move on while the rounded figures, and so
    // the view, stay equal.
    if (!view.absent) chart_->refresh(model_.live(), relabel);
    // filled_ lets the first call through even when the view equals the default-constructed
    // shown_.
    if (filled_ && view == shown_) return;
    setSubtitle(view.subtitle ? std::optional(qs(*view.subtitle)) : std::nullopt);
    absent_.show(view.absent.has_value());
    // Figures and chart, or the note alone.
    figures_->setVisible(view.utilization.has_value());
    chart_->setVisible(view.utilization.has_value());
    if (view.utilization) {
        figures_->setFigure(0, *view.utilization);
        figures_->setStats(view.stats);
    }
    utilizationNote_->setVisible(view.utilizationNote.has_value());
    utilizationNote_->setReason(qs(view.utilizationNote.value_or("")));
    perAppNote_->setVisible(view.perAppNote.has_value());
    perAppNote_->setReason(qs(view.perAppNote.value_or("")));
    apps_->setLines(appLines(view.apps));
    idle_->setVisible(view.idleText.has_value());
    idle_->setTextIfChanged(qs(view.idleText.value_or("")));
    // The view is moved from here, so nothing below may read it.
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere

#include "moc_GPUPage.cpp"
