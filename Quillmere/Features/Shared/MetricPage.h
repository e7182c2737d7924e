#pragma once

#include "App/Page.h"
#include "DesignSystem/PageScaffold.h"

namespace quillmere {

class AppModel;

// The frame of a metric page: it refreshes on every applied snapshot, on new totals and when a
// display unit changes, but only while shown; a hidden page refreshes once when shown again.
class MetricPage : public PageScaffold {
    Q_OBJECT
public:
    MetricPage(AppModel& model, Page page, QWidget* parent = nullptr);

protected:
    // Builds the view and applies what changed. `relabel` after a display unit changed: figures
    // drawn from the unit that the view cannot compare (chart axes) are drawn again.
    virtual void refresh(bool relabel) = 0;
    // The first fill, from the constructor of the page, shown or not.
    void begin();
    void showEvent(QShowEvent* event) override;

    AppModel& model_;

private:
    void changed(bool relabel);

    bool stale_ = false;
    bool relabel_ = false;
};

} // namespace quillmere
