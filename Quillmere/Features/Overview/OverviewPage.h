#pragma once

#include <vector>

#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/MetricTile.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Overview/OverviewPresenter.h"

namespace quillmere {

class AppModel;
class DeviceFooter;
class InsightsBell;
class StatusPill;
class TopApplications;

// The first page: a dashboard that always fits the window. Six or seven metric tiles, the top
// applications by memory and the device footer, under a header with the insights bell and the
// overall status pill. Every tile, row and action opens a more detailed page.
class OverviewPage : public PageScaffold {
    Q_OBJECT
public:
    OverviewPage(AppModel& model, double gap = OverviewPresenter::kGap,
                 double footerHeight = OverviewPresenter::kFooterHeight, QWidget* parent = nullptr);

    const OverviewPresenter::Layout& layout() const { return layout_; }
    const std::vector<MetricTile*>& tiles() const { return tiles_.widgets(); }
    TopApplications* applications() const { return apps_; }
    DeviceFooter* footer() const { return footer_; }
    StatusPill* statusPill() const { return pill_; }
    InsightsBell* insightsBell() const { return bell_; }
    QWidget* content() const { return content_; }

protected:
    void refresh() override;

private:
    class Content;
    void relayout();

    AppModel& model_;
    double gap_;
    double footerHeight_;
    OverviewPresenter::Machine machine_;
    OverviewPresenter::Layout layout_;
    QWidget* content_ = nullptr;
    KeyedWidgets<OverviewPresenter::Tile, MetricTile> tiles_;
    TopApplications* apps_ = nullptr;
    DeviceFooter* footer_ = nullptr;
    StatusPill* pill_ = nullptr;
    InsightsBell* bell_ = nullptr;
};

} // namespace quillmere
