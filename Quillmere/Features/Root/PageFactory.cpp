/*
 * Turns a Page value into a newly built widget of the matching class. RootView::showPage calls it
 * after hiding the page being left, then sets the new widget's geometry and shows it. Nothing is
 * cached here, so coming back to a page builds another widget, and state kept only in the old one
 * is gone.
 */
#include "Features/Root/PageFactory.h"

#include "Features/AI/AIPage.h"
#include "Features/Alerts/AlertsPage.h"
#include "Features/Applications/ApplicationsPage.h"
#include "Features/Battery/BatteryPage.h"
#include "Features/CPU/CPUPage.h"
#include "Features/Devices/DevicesPage.h"
#include "Features/Disk/DiskPage.h"
#include "Features/GPU/GPUPage.h"
#include "Features/Health/HealthPage.h"
#include "Features/History/HistoryPage.h"
#include "Features/Memory/MemoryPage.h"
#include "Features/Network/NetworkPage.h"
#include "Features/Organizer/OrganizerPage.h"
#include "Features/Overview/OverviewPage.h"
#include "Features/Ports/PortsPage.h"
#include "Features/Processes/ProcessesPage.h"
#include "Features/Projects/ProjectsPage.h"
#include "Features/Sessions/SessionsPage.h"
#include "Features/Settings/SettingsPage.h"
#include "Features/Sound/SoundPage.h"
#include "Features/Storage/StoragePage.h"
#include "Features/Thermal/ThermalPage.h"

namespace quillmere::PageFactory {

// The caller gets a raw pointer: RootView passes itself as parent, and a call without one leaves
// the caller to delete the widget.
QWidget* create(Page page, AppModel& model, QWidget* parent) {
    // Keep this switch without a default label, which would silence the compiler's warning about a
    // page that has no case.
    switch (page) {
    // The overview also takes its gap and footer height, from its presenter's constants.
    case Page::overview: return new OverviewPage(model, OverviewPresenter::kGap, OverviewPresenter::kFooterHeight, parent);
    case Page::health: return new HealthPage(model, parent);
    case Page::cpu: return new CPUPage(model, parent);
    case Page::memory: return new MemoryPage(model, parent);
    case Page::gpu: return new GPUPage(model, parent);
    case Page::disk: return new DiskPage(model, parent);
    case Page::network: return new NetworkPage(model, parent);
    case Page::battery: return new BatteryPage(model, parent);
    case Page::thermal: return new ThermalPage(model, parent);
    case Page::applications: return new ApplicationsPage(model, parent);
    case Page::processes: return new ProcessesPage(model, parent);
    case Page::projects: return new ProjectsPage(model, parent);
    case Page::ports: return new PortsPage(model, parent);
    case Page::ai: return new AIPage(model, parent);
    // The enumerator and the class differ in name here: audio opens SoundPage.
    case Page::audio: return new SoundPage(model, AudioDevices::kPactl, parent);
    case Page::devices: return new DevicesPage(model, parent);
    case Page::history: return new HistoryPage(model, parent);
    case Page::alerts: return new AlertsPage(model, parent);
    case Page::sessions: return new SessionsPage(model, parent);
    case Page::settings: return new SettingsPage(model, parent);
    case Page::organizer: return new OrganizerPage(model, parent);
    case Page::storage: return new StoragePage(model, parent);
    }
    // RootView::showPage calls show() on the result without testing it, so a new Page value needs
    // its case before it can be selected.
    return nullptr; // every page is listed above; the compiler warns when one is not
}

} // namespace quillmere::PageFactory
