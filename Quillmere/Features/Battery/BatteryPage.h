#pragma once

#include "Features/Battery/BatteryPresenter.h"
#include "Features/Shared/MetricPage.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

class UnavailableNote;

// The battery's charge and its curve, the power flowing, its health and the applications drawing
// the most energy; without a battery, only its empty state.
class BatteryPage final : public MetricPage {
    Q_OBJECT
public:
    explicit BatteryPage(AppModel& model, QWidget* parent = nullptr);

    const BatteryPresenter::View& shown() const { return shown_; }

private:
    void present(bool relabel) override;

    BatteryPresenter::View shown_;
    bool filled_ = false;
    AbsentArea absent_;
    FigureRow* charge_ = nullptr;
    MetricChart* chart_ = nullptr;
    UnavailableNote* drain_ = nullptr;
    StatGrid* health_ = nullptr;
    LineList* apps_ = nullptr;
};

} // namespace quillmere
