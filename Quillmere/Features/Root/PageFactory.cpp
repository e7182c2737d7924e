#include "Features/Root/PageFactory.h"

#include "Features/Devices/DevicesPage.h"
#include "Features/Health/HealthPage.h"
#include "Features/Overview/OverviewPage.h"
#include "Features/Root/PlaceholderPage.h"
#include "Features/Sound/SoundPage.h"

namespace quillmere::PageFactory {

QWidget* create(Page page, AppModel& model, QWidget* parent) {
    switch (page) {
    case Page::overview: return new OverviewPage(model, OverviewPresenter::kGap, OverviewPresenter::kFooterHeight, parent);
    case Page::health: return new HealthPage(model, parent);
    case Page::audio: return new SoundPage(model, AudioDevices::kPactl, parent);
    case Page::devices: return new DevicesPage(model, parent);
    default: return new PlaceholderPage(model, page, parent);
    }
}

} // namespace quillmere::PageFactory
