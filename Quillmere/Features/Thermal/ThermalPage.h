#pragma once

#include "Features/Shared/MetricPage.h"
#include "Features/Shared/MetricWidgets.h"
#include "Features/Thermal/ThermalPresenter.h"

namespace quillmere {

class Label;
class StatusBadge;
class UnavailableNote;

// The thermal level with the CPU and GPU temperatures and their curves, each fan within its
// range, and the sensors summed up by group; where nothing measures heat, only its empty state.
class ThermalPage final : public MetricPage {
    Q_OBJECT
public:
    explicit ThermalPage(AppModel& model, QWidget* parent = nullptr);

    const ThermalPresenter::View& shown() const { return shown_; }

private:
    void present(bool relabel) override;

    ThermalPresenter::View shown_;
    bool filled_ = false;
    AbsentArea absent_;
    StatusBadge* badge_ = nullptr;
    FigureRow* figures_ = nullptr;
    MetricChart* chart_ = nullptr;
    Label* fanSentence_ = nullptr;
    LineList* fans_ = nullptr;
    UnavailableNote* sensorsNote_ = nullptr;
    LineList* sensors_ = nullptr;
};

} // namespace quillmere
