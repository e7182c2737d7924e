#pragma once

#include "Features/Memory/MemoryPresenter.h"
#include "Features/Shared/MetricPage.h"

namespace quillmere {

class FigureRow;
class LineList;
class MetricChart;
class StackedBar;
class StatGrid;
class StatusBadge;

// The used memory and swap, what the memory holds, the pressure and its curve, and the
// applications holding the most memory, each opening its page.
class MemoryPage final : public MetricPage {
    Q_OBJECT
public:
    explicit MemoryPage(AppModel& model, QWidget* parent = nullptr);

    const MemoryPresenter::View& shown() const { return shown_; }
    LineList* apps() const { return apps_; }

private:
    void present(bool relabel) override;

    MemoryPresenter::View shown_;
    bool filled_ = false;
    StatusBadge* badge_ = nullptr;
    FigureRow* figures_ = nullptr;
    StackedBar* composition_ = nullptr;
    StatGrid* legend_ = nullptr;
    MetricChart* chart_ = nullptr;
    LineList* apps_ = nullptr;
};

} // namespace quillmere
