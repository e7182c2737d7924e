/*
 * Builds the processor page's cards once in the constructor, then refills the same widgets on each
 * call to present(). That method passes the model's snapshot, live average and daily totals to
 * CPUPresenter, which returns a plain View, and hands its parts to the figures, grid and list. The
 * last View stays in shown_, so an equal one leaves the texts alone.
 */
#include "Features/CPU/CPUPage.h"

#include <tuple>

#include <QHBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/CPU/CoreGrid.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = CPUPresenter;

CPUPage::CPUPage(AppModel& model, QWidget* parent) : MetricPage(model, Page::cpu, parent) {
    Card* usage = metricCard(P::kUsageCard, this);
    std::tie(figures_, chart_) = addFiguresAndChart(usage, 1, 3, 24, P::chart());
    auto* legend = new QHBoxLayout;
    legend->setSpacing(14);
    for (const auto& line : P::legend()) {
        auto* entry = new QHBoxLayout;
        entry->setSpacing(5);
        entry->addWidget(new ColorDot(line.hue, 8, usage));
        entry->addWidget(new Label(qs(line.id), Theme::font(TextStyle::caption), Foreground::secondary, usage));
        legend->addLayout(entry);
    }
    legend->addStretch(1);
    usage->addContent(legend);

    Card* cores = metricCard(P::kCoresCard, this);
    cores_ = new CoreGrid(cores);
    cores->addContent(cores_);
    coresNote_ = new UnavailableNote(qs(P::kCoresNote), cores);
    // Hidden until present() gets a view with a note, which needs at least one core of a known
    // kind.
    coresNote_->hide();
    cores->addContent(coresNote_);

    Card* apps = metricCard(P::kAppsCard, this);
    apps_ = new LineList({.rowHeight = 40, .clickable = true, .iconSize = 24, .barHeight = 4}, apps);
    apps->addContent(apps_);
    connect(apps_, &LineList::rowActivated, this, [this](const std::string& key) { model_.navigation().openApplication(key); });

    for (Card* c : {usage, cores, apps}) addCard(c);
}

void CPUPage::present(bool relabel) {
    const LiveSeries& live = model_.live();
    chart_->refresh(live, relabel);
    // The number of histories goes in so that the presenter can mark which cores have a sparkline.
    auto view = P::present(model_.snapshot(), live.average(LiveKey::cpu, LiveSeries::kWindow), live.coreHistory().size(),
                           model_.totals().daily());
    // Each core's history moves with every sample, even when its load text stays.
    cores_->setCores(view.cores, &live.coreHistory());
    // filled_ lets the first call through even if the view equals the default one in shown_. A
    // relabel goes through although the view may compare equal.
    if (filled_ && view == shown_ && !relabel) return;
    setSubtitle(view.subtitle ? std::optional(qs(*view.subtitle)) : std::nullopt);
    figures_->setFigure(0, view.usage);
    figures_->setStats(view.stats);
    coresNote_->setVisible(view.coresNote.has_value());
    apps_->setLines(appLines(view.apps));
    // Moved last, because the widgets above still read from view.
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere

#include "moc_CPUPage.cpp"
