#pragma once

#include <functional>
#include <optional>

#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Alerts/AlertsPresenter.h"

class QLabel;

namespace quillmere {

class AppModel;
class Button;
class Card;
class EmptyState;
class Label;
class Stepper;
class TextField;
class Toggle;

// One fired alert: its severity symbol, title and body, and the time of day it fired.
class AlertRowWidget : public QWidget {
    Q_OBJECT
public:
    explicit AlertRowWidget(const AlertsPresenter::AlertRow& row, QWidget* parent = nullptr);
    void setRow(const AlertsPresenter::AlertRow& row);
    const AlertsPresenter::AlertRow& row() const { return row_; }
    Label* timeLabel() const { return time_; }

private:
    AlertsPresenter::AlertRow row_;
    QLabel* symbol_ = nullptr;
    Label* title_ = nullptr;
    Label* body_ = nullptr;
    Label* time_ = nullptr;
};

// The editor of one rule: its switch, name and kind, threshold with its unit, and cooldown. It
// shows what is stored and tells only of the user's own edits.
class RuleEditor : public QWidget {
    Q_OBJECT
public:
    explicit RuleEditor(const AlertsPresenter::RuleRow& row, QWidget* parent = nullptr);
    void setRow(const AlertsPresenter::RuleRow& row);
    const AlertsPresenter::RuleRow& row() const { return row_; }

    Toggle* toggle() const { return toggle_; }
    TextField* thresholdField() const { return field_; }
    Label* unitLabel() const { return unit_; }
    Stepper* cooldownStepper() const { return stepper_; }

signals:
    void enabledChosen(AlertKind kind, bool enabled);
    // What the user's locale made of the committed text; absent when it is not a number.
    void thresholdCommitted(AlertKind kind, std::optional<double> value);
    void cooldownStepped(AlertKind kind, bool up);

private:
    void showCooldown(double seconds);
    static int unitWidth(const QFont& font);

    AlertsPresenter::RuleRow row_;
    Toggle* toggle_ = nullptr;
    Label* title_ = nullptr;
    Label* kind_ = nullptr;
    TextField* field_ = nullptr;
    Label* unit_ = nullptr;
    Stepper* stepper_ = nullptr;
};

// The recent alerts and the rule editors. It owns nothing: the alerts are the model's, the rules
// and the notification switch the settings'; every edit replaces one rule in the stored list,
// and a changed list is handed to the engines.
class AlertsPage : public PageScaffold {
    Q_OBJECT
public:
    // `applySettings` is what a changed rule list calls (the model's, unless a test counts).
    explicit AlertsPage(AppModel& model, QWidget* parent = nullptr);
    AlertsPage(AppModel& model, std::function<void()> applySettings, QWidget* parent = nullptr);
    ~AlertsPage() override;

    const AlertsPresenter::View& view() const { return shown_; }
    Button* clearButton() const { return clear_; }
    EmptyState* noAlertsState() const { return noAlerts_; }
    const std::vector<AlertRowWidget*>& alertRows() const { return alertRows_.widgets(); }
    Toggle* notificationsToggle() const { return notifications_; }
    const std::vector<RuleEditor*>& ruleEditors() const { return ruleEditors_.widgets(); }

    // The user's locale: a time of day without seconds, and a number as its field shows it
    // (AlertsPresenter::Locale).
    static std::string timeOfDay(Date date);
    static std::string localNumber(double value, int decimals);
    static std::string localScientific(double value, int digits);

protected:
    void refresh() override;

private:
    void replaceRules(const std::optional<std::vector<AlertRule>>& rules);

    AppModel& model_;
    std::function<void()> applySettings_;
    std::function<bool(const std::string&)> fitsField_; // whether a threshold field shows a text whole
    AlertsPresenter::View shown_;
    bool hasShown_ = false;
    Button* clear_ = nullptr;
    Card* recent_ = nullptr;
    QWidget* alertColumn_ = nullptr;
    EmptyState* noAlerts_ = nullptr;
    Card* rules_ = nullptr;
    QWidget* ruleColumn_ = nullptr;
    Toggle* notifications_ = nullptr;
    KeyedWidgets<AlertsPresenter::AlertRow, AlertRowWidget> alertRows_;
    KeyedWidgets<AlertsPresenter::RuleRow, RuleEditor> ruleEditors_;
};

} // namespace quillmere
