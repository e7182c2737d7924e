/*
 * Builds the disk page's three cards once and refills them from present(). Each call refreshes the
 * chart from the live series, then gets a View of the snapshot and daily totals from DiskPresenter
 * and passes it to the figures and the two lists. shown_ holds the last View, so an equal one
 * stops the update early.
 */
#include "Features/Disk/DiskPage.h"

#include <tuple>

#include "App/AppModel.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = DiskPresenter;

DiskPage::DiskPage(AppModel& model, QWidget* parent) : MetricPage(model, Page::disk, parent) {
    Card* activity = metricCard(P::kActivityCard, this);
    std::tie(figures_, chart_) = addFiguresAndChart(activity, 2, 2, 24, P::chart());

    Card* volumes = metricCard(P::kVolumesCard, this);
    volumes_ = new LineList({.rowHeight = 58, .barHeight = 6}, volumes);
    volumes->addContent(volumes_);

    Card* writers = metricCard(P::kWritersCard, this);
    apps_ = new LineList(kAppList, writers);
    writers->addContent(apps_);

    for (Card* c : {activity, volumes, writers}) addCard(c);
}

void DiskPage::present(bool) {
    // Disk rates are in bytes whatever the unit, so a unit change needs no relabelling.
    chart_->refresh(model_.live());
    auto view = P::present(model_.snapshot(), model_.totals().daily());
    // The chart is refreshed before this test, as its curves can move while the texts stay equal.
    // filled_ lets the first view through even if it equals the default.
    if (filled_ && view == shown_) return;
    figures_->setFigure(0, view.read);
    figures_->setFigure(1, view.write);
    figures_->setStats(view.totals);
    // The mount point serves as the row's id, since two volumes can share a name; it is also shown
    // as the footnote.
    std::vector<ListLine> volumes;
    for (const auto& v : view.volumes)
        volumes.push_back({.id = v.mountPoint, .title = v.name, .weight = QFont::Medium, .detail = v.fileSystem, .figure = v.space,
                           .bar = v.fraction, .hue = v.hue, .footnote = v.mountPoint});
    volumes_->setLines(std::move(volumes));
    apps_->setLines(appLines(view.apps));
    // By now the lists have been built from view, so it can be moved away.
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere

#include "moc_DiskPage.cpp"
