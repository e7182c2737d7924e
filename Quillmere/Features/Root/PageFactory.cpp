#include "Features/Root/PageFactory.h"

#include "Features/Applications/ApplicationsPage.h"
#include "Features/Health/HealthPage.h"
#include "Features/Overview/OverviewPage.h"
#include "Features/Processes/ProcessesPage.h"
#include "Features/Root/PlaceholderPage.h"

namespace quillmere::PageFactory {

QWidget* create(Page page, AppModel& model, QWidget* parent) {
    switch (page) {
    case Page::overview: return new OverviewPage(model, OverviewPresenter::kGap, OverviewPresenter::kFooterHeight, parent);
    case Page::health: return new HealthPage(model, parent);
    case Page::applications: return new ApplicationsPage(model, parent);
    case Page::processes: return new ProcessesPage(model, parent);
    default: return new PlaceholderPage(model, page, parent);
    }
}

} // namespace quillmere::PageFactory
