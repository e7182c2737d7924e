#pragma once

#include "Features/Network/NetworkPresenter.h"
#include "Features/Shared/MetricPage.h"

namespace quillmere {

class FigureRow;
class Label;
class LineList;
class MetricChart;
class UnavailableNote;

// Download and upload with their curves and totals, the interfaces that are up, the applications
// with the most traffic and the established connections of the user's own processes.
class NetworkPage final : public MetricPage {
    Q_OBJECT
public:
    explicit NetworkPage(AppModel& model, QWidget* parent = nullptr);

    const NetworkPresenter::View& shown() const { return shown_; }

private:
    void present(bool relabel) override;

    NetworkPresenter::View shown_;
    bool filled_ = false;
    FigureRow* figures_ = nullptr;
    MetricChart* chart_ = nullptr;
    LineList* interfaces_ = nullptr;
    UnavailableNote* appsNote_ = nullptr;
    LineList* apps_ = nullptr;
    LineList* connections_ = nullptr;
    Label* noConnections_ = nullptr;
};

} // namespace quillmere
