#include "Features/Disk/DiskPage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Bars.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

namespace P = DiskPresenter;

namespace {

// A volume's name and file system, its free space, a bar of its use and its mount point.
class VolumeBlock final : public QWidget {
public:
    VolumeBlock(const P::Volume& v, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* name = new Label(qs(v.name), Theme::font(TextStyle::body, QFont::Medium), Foreground::primary, this);
        name->setSingleLine(true);
        line->addWidget(name, 0, Qt::AlignVCenter);
        line->addWidget(new Label(qs(v.fileSystem), Theme::font(TextStyle::caption), Foreground::secondary, this), 0,
                        Qt::AlignVCenter);
        line->addStretch(1);
        space_ = new Label({}, Theme::valueFont(), Foreground::secondary, this);
        line->addWidget(space_, 0, Qt::AlignVCenter);
        column->addLayout(line);
        bar_ = new UsageBar(0, v.hue, 6, this);
        column->addWidget(bar_);
        auto* mount = new Label(qs(v.mountPoint), Theme::font(TextStyle::caption), Foreground::tertiary, this);
        mount->setSingleLine(true);
        column->addWidget(mount);
    }

    void set(const P::Volume& v) {
        space_->setTextIfChanged(qs(v.space));
        bar_->setFraction(v.fraction);
        bar_->setHue(v.hue);
    }

private:
    Label* space_ = nullptr;
    UsageBar* bar_ = nullptr;
};

} // namespace

DiskPage::DiskPage(AppModel& model, QWidget* parent) : MetricPage(model, Page::disk, parent) {
    Card* activity = metricCard(P::kActivityCard, this);
    figures_ = new FigureRow(2, 2, 24, activity);
    activity->addContent(figures_);
    chart_ = new MetricChart(P::chart(), activity);
    activity->addContent(chart_);

    Card* volumes = metricCard(P::kVolumesCard, this);
    volumes_ = new KeyedColumn(14, volumes);
    volumes->addContent(volumes_);

    Card* writers = metricCard(P::kWritersCard, this);
    apps_ = new AppRowColumn(false, writers);
    writers->addContent(apps_);

    for (Card* c : {activity, volumes, writers}) addCard(c);
    begin();
}

void DiskPage::refresh(bool) {
    // Disk rates are in bytes whatever the unit, so a unit change needs no relabelling.
    chart_->refresh(model_.live());
    auto view = P::present(model_.snapshot(), model_.totals().daily());
    if (filled_ && view == shown_) return;
    figures_->setFigure(0, view.read);
    figures_->setFigure(1, view.write);
    figures_->setStats(view.totals);
    std::vector<std::string> ids;
    for (const auto& v : view.volumes) ids.push_back(v.mountPoint + '\n' + v.name + '\n' + v.fileSystem);
    volumes_->sync(
        ids, [&](size_t i, QWidget* parent) { return new VolumeBlock(view.volumes[i], parent); },
        [&](QWidget* w, size_t i) { static_cast<VolumeBlock*>(w)->set(view.volumes[i]); });
    apps_->setRows(view.apps);
    shown_ = std::move(view);
    filled_ = true;
}

} // namespace quillmere
