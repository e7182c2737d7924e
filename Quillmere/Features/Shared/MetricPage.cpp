#include "Features/Shared/MetricPage.h"

#include "App/AppModel.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

MetricPage::MetricPage(AppModel& model, Page page, QWidget* parent)
    : PageScaffold(&model, samplingKeys(page), pageHeader(page), {.gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model) {
    connect(&model_, &AppModel::snapshotApplied, this, [this] { changed(false); });
    connect(&model_, &AppModel::hasFirstSampleChanged, this, [this] { changed(false); });
    connect(&model_.totals(), &UsageTotals::dailyChanged, this, [this] { changed(false); });
    connect(&model_.totals(), &UsageTotals::launchTotalsChanged, this, [this] { changed(false); });
    AppSettings& settings = model_.settings();
    for (auto signal : {&AppSettings::rateUnitChanged, &AppSettings::temperatureUnitChanged, &AppSettings::cpuScaleChanged})
        connect(&settings, signal, this, [this] { changed(true); });
}

void MetricPage::changed(bool relabel) {
    relabel_ = relabel_ || relabel;
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    setHasFirstSample(model_.hasFirstSample());
    const bool r = std::exchange(relabel_, false);
    stale_ = false;
    refresh(r);
}

void MetricPage::begin() {
    setHasFirstSample(model_.hasFirstSample());
    refresh(true);
}

void MetricPage::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    if (stale_) changed(false);
}

} // namespace quillmere
