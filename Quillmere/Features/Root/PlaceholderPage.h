#pragma once

#include "App/Page.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Root/PlaceholderPresenter.h"

namespace quillmere {

class AppModel;
class EmptyState;

// The frame of a page whose content is not built yet: its header and its empty state.
class PlaceholderPage : public PageScaffold {
    Q_OBJECT
public:
    PlaceholderPage(AppModel& model, Page page, QWidget* parent = nullptr);

    Page page() const { return page_; }
    const PlaceholderPresenter::Empty& empty() const { return empty_; }

private:
    void refresh();

    AppModel& model_;
    Page page_;
    PlaceholderPresenter::Empty empty_;
    EmptyState* state_ = nullptr;
};

} // namespace quillmere
