#pragma once

#include "Features/Disk/DiskPresenter.h"
#include "Features/Shared/MetricPage.h"

namespace quillmere {

class FigureRow;
class LineList;
class MetricChart;

// Read and write rates with their curves and totals, every mounted volume with its free space,
// and the applications with the most disk traffic.
class DiskPage final : public MetricPage {
    Q_OBJECT
public:
    explicit DiskPage(AppModel& model, QWidget* parent = nullptr);

    const DiskPresenter::View& shown() const { return shown_; }

private:
    void present(bool relabel) override;

    DiskPresenter::View shown_;
    bool filled_ = false;
    FigureRow* figures_ = nullptr;
    MetricChart* chart_ = nullptr;
    LineList* volumes_ = nullptr;
    LineList* apps_ = nullptr;
};

} // namespace quillmere
