/*
 * Connects a metric page to what can change its content: samples, usage totals and the display
 * settings. Each signal asks for a refresh, and refresh() passes the work on to present().
 */
#include "Features/Shared/MetricPage.h"

#include "App/AppModel.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

MetricPage::MetricPage(AppModel& model, Page page, QWidget* parent)
    : PageScaffold(&model, samplingKeys(page), pageHeader(page), {.gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model) {
    refreshOn(&model_, &AppModel::snapshotApplied);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
    refreshOn(&model_.totals(), &UsageTotals::dailyChanged);
    refreshOn(&model_.totals(), &UsageTotals::launchTotalsChanged);
    AppSettings& settings = model_.settings();
    for (auto signal : {&AppSettings::rateUnitChanged, &AppSettings::temperatureUnitChanged, &AppSettings::cpuScaleChanged})
        connect(&settings, signal, this, [this] {
            // Set before the request, so the refresh that follows knows the units or scale have
            // changed.
            relabel_ = true;
            requestRefresh();
        });
}

void MetricPage::refresh() {
    setHasFirstSample(model_.hasFirstSample());
    // Reads and clears the flag in one step, so one settings change gives one present(true) and
    // later refreshes pass false.
    present(std::exchange(relabel_, false));
}

} // namespace quillmere

#include "moc_MetricPage.cpp"
