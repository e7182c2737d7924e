/*
 * Builds the Data tab's two groups of controls and keeps them in step with the settings in both
 * directions. A click or press goes through a lambda into the settings; a change signal from the
 * settings, whatever caused it, leads to showSettings, which reads the values again. The footer
 * has its own path, refreshed when the model's history error changes. Revealing the database and
 * deleting the history are handed to the page.
 */
#include "Features/Settings/DataTab.h"

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Stepper.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Toggle.h"
#include "Features/Settings/DataPresenter.h"
#include "Features/Settings/SettingsGroup.h"
#include "Features/Settings/SettingsPage.h"
#include "Features/Shared/HistoryStatus.h"

namespace quillmere {

namespace P = DataPresenter;

DataTab::DataTab(SettingsPage& page) : SettingsTabView(&page), page_(page) {
    // The lambdas below hold a reference to the settings object itself, so it has to outlive their
    // connections, which end with this tab.
    AppSettings& settings = page.model().settings();

    SettingsGroup* collection = addGroup(std::string(P::kCollection));
    systemProcesses_ = makeSwitch(P::systemProcesses().title, collection);
    projects_ = makeSwitch(P::projectDetection().title, collection);
    idle_ = makeStepper(P::kIdleRange, P::hours, P::idleServers().title, collection);
    addRow(collection, P::systemProcesses(), systemProcesses_);
    addRow(collection, P::projectDetection(), projects_);
    addRow(collection, P::idleServers(), idle_);
    connect(systemProcesses_, &Toggle::clicked, this, [&settings](bool on) { settings.setIncludeSystemProcesses(on); });
    connect(projects_, &Toggle::clicked, this, [&settings](bool on) { settings.setProjectDetection(on); });
    connect(idle_, &Stepper::valueChanged, this, [&settings](int hours) { settings.setIdleThresholdHours(hours); });

    // Kept as a member, unlike the first group, because showFooter rewrites its footer later.
    history_ = addGroup(std::string(P::kHistory));
    retention_ = makeStepper(P::kRetentionRange, P::days, P::keepHistory().title, history_);
    addRow(history_, P::keepHistory(), retention_);
    connect(retention_, &Stepper::valueChanged, this, [&settings](int days) { settings.setRetentionDays(days); });
    reveal_ = new Button(qs(P::kShowInFiles), Button::Role::secondary, history_);
    reveal_->setControlSize(Button::Size::small);
    addRow(history_, P::database(), reveal_);
    connect(reveal_, &Button::clicked, &page_, &SettingsPage::revealDatabase);
    delete_ = new Button(qs(P::kDelete), Button::Role::destructive, history_);
    delete_->setControlSize(Button::Size::small);
    addRow(history_, P::deleteHistory(), delete_);
    // Queued: the question's own event loop then does not run inside the click.
    connect(delete_, &Button::clicked, &page_, &SettingsPage::requestDeleteHistory, Qt::QueuedConnection);

    // The braces deduce one element type, so a signal added here must have the same signature as
    // the others.
    for (auto changed : {&AppSettings::includeSystemProcessesChanged, &AppSettings::projectDetectionChanged,
                         &AppSettings::idleThresholdHoursChanged, &AppSettings::retentionDaysChanged})
        connect(&settings, changed, this, &DataTab::showSettings);
    connect(&page_.model(), &AppModel::historyErrorChanged, this, &DataTab::showFooter);
    // The signals report changes only, so the first values and footer have to be filled in by
    // hand.
    showSettings();
    showFooter();
}

void DataTab::showSettings() {
    const AppSettings& s = page_.model().settings();
    // Switches write only when clicked, so setting them here writes nothing back.
    systemProcesses_->setChecked(s.includeSystemProcesses());
    projects_->setChecked(s.projectDetection());
    // Limits what is shown, not what is stored: 0.5 hours shows as 1 and 30 shows as 24, while the
    // setting keeps its value until the user presses the stepper.
    idle_->setValue(P::kIdleRange.wholeValue(s.idleThresholdHours()));
    retention_->setValue(P::kRetentionRange.wholeValue(static_cast<double>(s.retentionDays())));
}

// Where the history lies, and, while it is not being kept, why.
void DataTab::showFooter() {
    // Built afresh on each call, so the error line disappears once the model reports no error.
    std::string footer = P::historyFooter(page_.services().dataFolder, page_.services().home);
    if (const auto& error = page_.model().historyError()) footer += "\n" + historyStatus(*error, Clock::now());
    history_->setFooter(footer);
}

} // namespace quillmere

#include "moc_DataTab.cpp"
