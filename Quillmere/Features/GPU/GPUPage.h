#pragma once

#include "Features/GPU/GPUPresenter.h"
#include "Features/Shared/MetricPage.h"
#include "Features/Shared/MetricWidgets.h"

namespace quillmere {

class Label;
class UnavailableNote;

// The GPU's utilisation and its parts, memory in use, today's figures and curve, and the
// applications using it; what the driver does not expose is said, not drawn as zero. Without a
// graphics card, only its empty state.
class GPUPage final : public MetricPage {
    Q_OBJECT
public:
    explicit GPUPage(AppModel& model, QWidget* parent = nullptr);

    const GPUPresenter::View& shown() const { return shown_; }

private:
    void present(bool relabel) override;

    GPUPresenter::View shown_;
    bool filled_ = false;
    AbsentArea absent_;
    FigureRow* figures_ = nullptr;
    MetricChart* chart_ = nullptr;
    UnavailableNote* utilizationNote_ = nullptr;
    UnavailableNote* perAppNote_ = nullptr;
    LineList* apps_ = nullptr;
    Label* idle_ = nullptr;
};

} // namespace quillmere
