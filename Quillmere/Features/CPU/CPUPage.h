#pragma once

#include "Features/CPU/CPUPresenter.h"
#include "Features/Shared/MetricPage.h"

namespace quillmere {

class CoreGrid;
class FigureRow;
class LineList;
class MetricChart;
class UnavailableNote;

// The machine's load with its user and system parts, every core's load with a short history, and
// the busiest applications, each opening its page.
class CPUPage final : public MetricPage {
    Q_OBJECT
public:
    explicit CPUPage(AppModel& model, QWidget* parent = nullptr);

    const CPUPresenter::View& shown() const { return shown_; }
    CoreGrid* cores() const { return cores_; }
    LineList* apps() const { return apps_; }

private:
    void present(bool relabel) override;

    CPUPresenter::View shown_;
    bool filled_ = false;
    FigureRow* figures_ = nullptr;
    MetricChart* chart_ = nullptr;
    CoreGrid* cores_ = nullptr;
    UnavailableNote* coresNote_ = nullptr;
    LineList* apps_ = nullptr;
};

} // namespace quillmere
