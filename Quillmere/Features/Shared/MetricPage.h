#pragma once

#include "App/Page.h"
#include "DesignSystem/PageScaffold.h"

namespace quillmere {

class AppModel;

// The frame of a metric page: it refreshes while shown on every applied snapshot, on new totals
// and when a display unit changes (then also drawing its chart axes again).
class MetricPage : public PageScaffold {
    Q_OBJECT
public:
    MetricPage(AppModel& model, Page page, QWidget* parent = nullptr);

protected:
    // Builds the view and applies what changed; `relabel` after a display unit changed, for what
    // the view cannot compare (chart axes).
    virtual void present(bool relabel) = 0;

    AppModel& model_;

private:
    void refresh() final;

    bool relabel_ = true;
};

} // namespace quillmere
