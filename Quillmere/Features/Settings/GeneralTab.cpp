/*
 * Builds the General tab's display, startup and refresh groups and ties their controls to their
 * sources. Display units and intervals go straight to the settings, whose change signals bring
 * showSettings back to read them all again. The login switch takes another route: it asks the
 * page, and showLogin reads the page's state when that reports a change. Both refreshers also run
 * once at the end of construction, after the controls they touch exist.
 */
#include "Features/Settings/GeneralTab.h"

#include <algorithm>

#include "App/AppModel.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Stepper.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Toggle.h"
#include "Features/Settings/GeneralPresenter.h"
#include "Features/Settings/SettingRow.h"
#include "Features/Settings/SettingsGroup.h"
#include "Features/Settings/SettingsPage.h"

namespace quillmere {

namespace P = GeneralPresenter;

namespace {

// Makes a segmented control from its description. The fixed width is the larger of the described
// one and the minimum hint plus 8 per segment: with two segments and a hint of 180, the sum of 196
// wins over a described 190.
SegmentedControl* choice(const P::Choice& c, QWidget* parent) {
    std::vector<QString> titles;
    for (const auto& t : c.segments) titles.push_back(qs(t));
    auto* control = new SegmentedControl(std::move(titles), parent);
    // The width the row gives it, unless a title needs more ("Whole computer").
    control->setFixedWidth(std::max(c.width, control->minimumSizeHint().width() + 8 * control->count()));
    // The control shows only its segments' titles, so the row's title is given to screen readers
    // as its name.
    control->setAccessibleName(qs(c.row.title));
    return control;
}

} // namespace

GeneralTab::GeneralTab(SettingsPage& page) : SettingsTabView(&page), page_(page) {
    // Captured by reference in the lambdas below; the settings object must outlive the
    // connections, which end with this tab.
    AppSettings& settings = page.model().settings();

    SettingsGroup* display = addGroup(std::string(P::kDisplay));
    temperature_ = choice(P::temperature(), display);
    rate_ = choice(P::networkSpeed(), display);
    cpuScale_ = choice(P::perAppCPU(), display);
    addRow(display, P::temperature().row, temperature_);
    addRow(display, P::networkSpeed().row, rate_);
    addRow(display, P::perAppCPU().row, cpuScale_);
    // Segments in the order of each setting's cases.
    connect(temperature_, &SegmentedControl::chosen, this, [&settings](int i) {
        settings.setTemperatureUnit(i == 0 ? TemperatureUnit::celsius : TemperatureUnit::fahrenheit);
    });
    // Index 0 has to agree with the first title in networkSpeed and with the reverse mapping in
    // showSettings; change the three together.
    connect(rate_, &SegmentedControl::chosen, this,
            [&settings](int i) { settings.setRateUnit(i == 0 ? RateUnit::bytes : RateUnit::bits); });
    connect(cpuScale_, &SegmentedControl::chosen, this,
            [&settings](int i) { settings.setCpuScale(i == 0 ? CPUScale::perCore : CPUScale::perMac); });

    startup_ = addGroup(std::string(P::kStartup));
    login_ = makeSwitch(P::launchAtLogin().title, startup_);
    addRow(startup_, P::launchAtLogin(), login_);
    // Goes through the page, not the settings, because the request can fail and the page holds the
    // resulting state and error.
    connect(login_, &Toggle::clicked, this, [this](bool on) { page_.setLaunchAtLogin(on); });
    connect(&page_, &SettingsPage::loginChanged, this, &GeneralTab::showLogin);

    SettingsGroup* refresh = addGroup(std::string(P::kRefreshRate));
    // Range, unit text and accessible title come from the same description as the row, so the
    // limits live in one place.
    foreground_ = makeStepper(P::windowOpen().range, P::seconds, P::windowOpen().row.title, refresh);
    background_ = makeStepper(P::inBackground().range, P::seconds, P::inBackground().row.title, refresh);
    addRow(refresh, P::windowOpen().row, foreground_);
    addRow(refresh, P::inBackground().row, background_);
    connect(foreground_, &Stepper::valueChanged, this, [&settings](int v) { settings.setForegroundInterval(v); });
    connect(background_, &Stepper::valueChanged, this, [&settings](int v) { settings.setBackgroundInterval(v); });

    // One slot serves all five signals by reading everything again. The signals must share a
    // signature, since the braces deduce a single type.
    for (auto changed : {&AppSettings::temperatureUnitChanged, &AppSettings::rateUnitChanged, &AppSettings::cpuScaleChanged,
                         &AppSettings::foregroundIntervalChanged, &AppSettings::backgroundIntervalChanged})
        connect(&settings, changed, this, &GeneralTab::showSettings);
    showSettings();
    showLogin();
}

// Controls follow the settings without writing them back: they write only on the user's click or
// press, never when set from here.
void GeneralTab::showSettings() {
    const AppSettings& s = page_.model().settings();
    // The reverse of the mapping in the constructor's lambdas: whatever is not celsius selects
    // segment 1.
    temperature_->setCurrent(s.temperatureUnit() == TemperatureUnit::celsius ? 0 : 1);
    rate_->setCurrent(s.rateUnit() == RateUnit::bytes ? 0 : 1);
    cpuScale_->setCurrent(s.cpuScale() == CPUScale::perCore ? 0 : 1);
    // A stored 2.5 shows as 2 and a stored 0.5 as 1, the lower end. The setting itself is left
    // alone.
    foreground_->setValue(P::windowOpen().range.wholeValue(s.foregroundInterval()));
    background_->setValue(P::inBackground().range.wholeValue(s.backgroundInterval()));
}

void GeneralTab::showLogin() {
    // Takes the page's state rather than the position the click left, so a request that did not
    // take effect is shown as such.
    login_->setChecked(page_.loginEnabled());
    // Called without an error too, passing an empty optional, since skipping the call would leave
    // an earlier failure's text standing.
    startup_->setFooter(P::loginFooter(page_.loginError()));
}

} // namespace quillmere

#include "moc_GeneralTab.cpp"
