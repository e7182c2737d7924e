#include "Features/Alerts/AlertsPage.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Charts/AxisChart.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Stepper.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/TextField.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/Toggle.h"
#include "Features/Root/PageFrame.h"

namespace quillmere {

namespace P = AlertsPresenter;

namespace {

constexpr int kSymbolSize = 16;

QColor hueColor(Hue hue) { return Theme::shared().figure(hue); }

// The stepper counts whole seconds; a stored cooldown beyond its ends widens them, so it shows
// as stored instead of being clamped.
int stepperValue(double seconds) { return static_cast<int>(std::clamp(std::floor(seconds), 0.0, double(INT_MAX))); }

QWidget* column(QWidget* parent, int spacing) {
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return w;
}

} // namespace

AlertRowWidget::AlertRowWidget(const P::AlertRow& row, QWidget* parent) : QWidget(parent), row_(row) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(kSymbolSize, kSymbolSize);
    line->addWidget(symbol_, 0, Qt::AlignTop);
    QWidget* texts = column(this, 2);
    title_ = new Label(qs(row.title), Theme::font(TextStyle::body, QFont::Medium), Foreground::primary, texts);
    title_->setWordWrap(true);
    body_ = new Label(qs(row.body), Theme::font(TextStyle::callout), Foreground::secondary, texts);
    body_->setWordWrap(true);
    texts->layout()->addWidget(title_);
    texts->layout()->addWidget(body_);
    line->addWidget(texts, 1, Qt::AlignTop);
    time_ = new Label(qs(row.time), Theme::font(TextStyle::caption), Foreground::tertiary, this);
    line->addWidget(time_, 0, Qt::AlignTop);
    const auto paintSymbol = [this] {
        symbol_->setPixmap(Symbols::pixmap(row_.symbol, hueColor(row_.hue), kSymbolSize, devicePixelRatioF()));
    };
    paintSymbol();
    connect(&Theme::shared(), &Theme::changed, this, paintSymbol);
}

void AlertRowWidget::setRow(const P::AlertRow& row) {
    const bool repaint = row.symbol != row_.symbol || row.hue != row_.hue;
    row_ = row;
    title_->setTextIfChanged(qs(row.title));
    body_->setTextIfChanged(qs(row.body));
    time_->setTextIfChanged(qs(row.time));
    if (repaint) symbol_->setPixmap(Symbols::pixmap(row.symbol, hueColor(row.hue), kSymbolSize, devicePixelRatioF()));
}

// One column for every rule's unit, wide enough that "level (2 = elevated, 4 = critical)" stays
// on one line; a longer unit wraps.
int RuleEditor::unitWidth(const QFont& font) {
    const QFontMetrics metrics(font);
    int widest = P::kUnitWidth;
    for (AlertKind kind : allAlertKinds) widest = std::max(widest, metrics.horizontalAdvance(qs(thresholdUnit(kind))) + 2);
    return std::min(widest, P::kUnitWidthMax);
}

RuleEditor::RuleEditor(const P::RuleRow& row, QWidget* parent) : QWidget(parent), row_(row) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    toggle_ = new Toggle(this);
    toggle_->setAccessibleName(qs(row.title));
    toggle_->setChecked(row.enabled);
    line->addWidget(toggle_, 0, Qt::AlignVCenter);

    QWidget* texts = column(this, 2);
    title_ = new Label(qs(row.title), Theme::font(TextStyle::body), Foreground::primary, texts);
    title_->setWordWrap(true); // a narrow window leaves the name little room: it wraps, never cut
    kind_ = new Label(qs(row.kindLabel), Theme::font(TextStyle::caption), Foreground::secondary, texts);
    texts->layout()->addWidget(title_);
    texts->layout()->addWidget(kind_);
    line->addWidget(texts, 1, Qt::AlignVCenter);

    field_ = new TextField(QString(), this);
    field_->setAccessibleName(qs(row.title) + QStringLiteral(" threshold"));
    field_->setFixedWidth(P::kFieldWidth);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setText(qs(row.thresholdText));
    setPlainToolTip(field_, qs(row.thresholdTip.value_or(std::string())));
    line->addWidget(field_, 0, Qt::AlignVCenter);
    unit_ = new Label(qs(row.unit.value_or(std::string())), Theme::font(TextStyle::caption), Foreground::secondary, this);
    unit_->setFixedWidth(unitWidth(unit_->font()));
    unit_->setWordWrap(true);
    unit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(unit_, 0, Qt::AlignVCenter);
    field_->setVisible(row.unit.has_value());
    unit_->setVisible(row.unit.has_value());

    stepper_ = new Stepper(static_cast<int>(P::kMinCooldown), static_cast<int>(P::kMaxCooldown),
                           static_cast<int>(P::kCooldownStep), this);
    stepper_->setAccessibleName(qs(row.title) + QStringLiteral(" cooldown"));
    stepper_->setFixedWidth(P::kStepperWidth);
    stepper_->setTextFont(Theme::font(TextStyle::caption));
    stepper_->setFormatter([](int seconds) { return qs(P::cooldownText(seconds)); });
    showCooldown(row.cooldown);
    line->addWidget(stepper_, 0, Qt::AlignVCenter);

    // Only the user's own changes: the toggle is set from the model with signals blocked, the
    // field tells of a commit, the stepper of a press.
    connect(toggle_, &Toggle::toggled, this, [this](bool on) { emit enabledChosen(row_.kind, on); });
    connect(field_, &QLineEdit::editingFinished, this, [this] {
        // Leaving a shortened number as it was must not store the shortened one.
        if (field_->text().trimmed() == qs(row_.thresholdText)) return;
        bool ok = false;
        const double value = QLocale().toDouble(field_->text().trimmed(), &ok);
        const auto kind = row_.kind;
        emit thresholdCommitted(kind, ok ? std::optional<double>(value) : std::nullopt);
        // Whatever was kept, the field shows the stored number again (unless the row was
        // replaced meanwhile).
        field_->setText(qs(row_.thresholdText));
    });
    connect(stepper_, &Stepper::valueChanged, this, [this](int value) {
        const bool up = value > stepperValue(row_.cooldown);
        showCooldown(row_.cooldown); // back to the stored value until the new one is stored
        emit cooldownStepped(row_.kind, up);
    });
}

void RuleEditor::showCooldown(double seconds) {
    const int value = stepperValue(seconds);
    stepper_->setRange(std::min(value, static_cast<int>(P::kMinCooldown)), std::max(value, static_cast<int>(P::kMaxCooldown)));
    stepper_->setValue(value);
}

void RuleEditor::setRow(const P::RuleRow& row) {
    const P::RuleRow old = std::exchange(row_, row);
    if (row.enabled != toggle_->isChecked()) {
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(row.enabled);
        toggle_->update();
    }
    title_->setTextIfChanged(qs(row.title));
    kind_->setTextIfChanged(qs(row.kindLabel));
    // Text being typed stays until it is committed, unless the stored value itself changed.
    // Set only when it reads otherwise: a reader hears every setText, the same text included.
    if ((!field_->hasFocus() || row.threshold != old.threshold) && field_->text() != qs(row.thresholdText))
        field_->setText(qs(row.thresholdText));
    if (row.thresholdTip != old.thresholdTip) setPlainToolTip(field_, qs(row.thresholdTip.value_or(std::string())));
    unit_->setTextIfChanged(qs(row.unit.value_or(std::string())));
    field_->setVisible(row.unit.has_value());
    unit_->setVisible(row.unit.has_value());
    if (row.cooldown != old.cooldown) showCooldown(row.cooldown);
}

AlertsPage::AlertsPage(AppModel& model, QWidget* parent)
    : AlertsPage(model, [&model] { model.applySettings(); }, parent) {}

AlertsPage::AlertsPage(AppModel& model, std::function<void()> applySettings, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::alerts), pageHeader(Page::alerts),
                   {.subtitle = qs(P::kSubtitle), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model), applySettings_(std::move(applySettings)),
      // Rows are slots by position: a new alert at the top moves every alert down one row, and
      // filling the same 40 rows again is far cheaper than making them anew.
      alertRows_({.key = [](const P::AlertRow& r) { return std::to_string(r.slot); },
                  .make =
                      [this](const P::AlertRow& r) {
                          auto* row = new AlertRowWidget(r, alertColumn_);
                          alertColumn_->layout()->addWidget(row);
                          return row;
                      },
                  .update = [](AlertRowWidget& w, const P::AlertRow& r) { w.setRow(r); },
                  .remove =
                      [this](AlertRowWidget* w) {
                          alertColumn_->layout()->removeWidget(w);
                          w->hide();
                          w->deleteLater();
                      }}),
      ruleEditors_({.key = [](const P::RuleRow& r) { return std::string(toString(r.kind)); },
                    .make =
                        [this](const P::RuleRow& r) {
                            auto* editor = new RuleEditor(r, ruleColumn_);
                            connect(editor, &RuleEditor::enabledChosen, this, [this](AlertKind kind, bool on) {
                                replaceRules(P::withEnabled(model_.settings().alertRules(), kind, on));
                            });
                            connect(editor, &RuleEditor::thresholdCommitted, this,
                                    [this](AlertKind kind, std::optional<double> value) {
                                        replaceRules(P::withThreshold(model_.settings().alertRules(), kind, value));
                                    });
                            connect(editor, &RuleEditor::cooldownStepped, this, [this](AlertKind kind, bool up) {
                                const auto& rules = model_.settings().alertRules();
                                const auto it = std::find_if(rules.begin(), rules.end(),
                                                             [kind](const AlertRule& r) { return r.kind == kind; });
                                if (it == rules.end()) return;
                                replaceRules(P::withCooldown(rules, kind, P::stepCooldown(it->cooldown, up)));
                            });
                            ruleColumn_->layout()->addWidget(editor);
                            return editor;
                        },
                    .update = [](RuleEditor& w, const P::RuleRow& r) { w.setRow(r); },
                    .remove =
                        [this](RuleEditor* w) {
                            ruleColumn_->layout()->removeWidget(w);
                            w->hide();
                            w->deleteLater();
                        }}) {
    clear_ = new Button(qs(P::kClearHistory), Button::Role::secondary, this);
    clear_->setEnabled(false);
    connect(clear_, &Button::clicked, this, [this] { model_.clearAlerts(); });
    setAccessory(clear_);

    // Both cards span the page: the rules need the width for their names, thresholds, units and
    // cooldowns on one line each, and the recent alerts read better above them than beside.
    recent_ = new Card(qs(P::kRecent), std::string(P::kRecentSymbol), nullptr, true, this);
    alertColumn_ = column(recent_, 12);
    noAlerts_ = new EmptyState(QString(), std::string(P::kRecentSymbol), qs(P::kNoAlerts), EmptyState::Ground::card, alertColumn_);
    alertColumn_->layout()->addWidget(noAlerts_);
    recent_->addContent(alertColumn_);
    addCard(recent_);

    rules_ = new Card(qs(P::kRules), std::string(P::kRulesSymbol), nullptr, true, this);
    ruleColumn_ = column(rules_, 10);
    auto* switchRow = new QWidget(ruleColumn_);
    auto* switchLine = new QHBoxLayout(switchRow);
    switchLine->setContentsMargins(0, 0, 0, 4);
    switchLine->setSpacing(8);
    notifications_ = new Toggle(switchRow);
    notifications_->setAccessibleName(qs(P::kNotifications));
    switchLine->addWidget(notifications_, 0, Qt::AlignVCenter);
    switchLine->addWidget(new Label(qs(P::kNotifications), Theme::font(TextStyle::body), Foreground::primary, switchRow), 1,
                          Qt::AlignVCenter);
    ruleColumn_->layout()->addWidget(switchRow);
    rules_->addContent(ruleColumn_);
    addCard(rules_);

    // Linux asks no permission for notifications: switching them on only stores the choice.
    connect(notifications_, &Toggle::toggled, this, [this](bool on) { model_.settings().setNotificationsEnabled(on); });

    // The threshold field's room for text: its width less its text margins and the 2 px a side the
    // line edit keeps inside them. A longer text would scroll, its start cut off.
    {
        const TextField probe{QString()};
        const QMargins margins = probe.textMargins();
        fitsField_ = [metrics = probe.fontMetrics(), room = P::kFieldWidth - margins.left() - margins.right() - 4](
                         const std::string& text) { return metrics.horizontalAdvance(qs(text)) <= room; };
    }

    AppSettings& settings = model_.settings();
    // A changed rule list reaches the engines, whoever changed it while the page is open; opening
    // the page or showing a stored value changes nothing, so it calls nothing.
    connect(&settings, &AppSettings::alertRulesChanged, this, [this] {
        if (applySettings_) applySettings_();
    });
    refreshOn(&settings, &AppSettings::alertRulesChanged);
    refreshOn(&settings, &AppSettings::notificationsEnabledChanged);
    refreshOn(&model_.alerts(), &AlertCenter::changed);
    refreshOn(&model_, &AppModel::hasFirstSampleChanged);
}

// A field that has the focus commits when the window closes around it, after this page's members
// are gone: the editors must no longer reach it.
AlertsPage::~AlertsPage() {
    for (RuleEditor* editor : ruleEditors_.widgets()) editor->disconnect(this);
}

std::string AlertsPage::timeOfDay(Date date) { return ss(AxisChart::clockTime(date)); }

std::string AlertsPage::localNumber(double value, int decimals) {
    // As a decimal number field writes it: no grouping beyond the locale's, trailing zeros dropped.
    const QLocale locale;
    QString text = locale.toString(value, 'f', decimals == P::Locale::kExact ? QLocale::FloatingPointShortest : decimals);
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(locale.zeroDigit())) text.chop(locale.zeroDigit().size());
        if (text.endsWith(point)) text.chop(point.size());
    }
    if (text == locale.negativeSign() + locale.zeroDigit()) text = locale.zeroDigit();
    return ss(text);
}

std::string AlertsPage::localScientific(double value, int digits) {
    // As short as the locale reads back: "1.2e8" and "1e-5", not "1.2e+08" and "1e-05".
    const QLocale locale;
    QString text = locale.toString(value, 'e', digits == P::Locale::kExact ? QLocale::FloatingPointShortest : digits - 1);
    const qsizetype e = text.lastIndexOf(locale.exponential());
    if (e < 0) return ss(text);
    qsizetype at = e + locale.exponential().size();
    if (text.mid(at).startsWith(locale.positiveSign())) text.remove(at, locale.positiveSign().size());
    else if (text.mid(at).startsWith(locale.negativeSign())) at += locale.negativeSign().size();
    while (text.size() - at > locale.zeroDigit().size() && text.mid(at).startsWith(locale.zeroDigit()))
        text.remove(at, locale.zeroDigit().size());
    return ss(text);
}

void AlertsPage::replaceRules(const std::optional<std::vector<AlertRule>>& rules) {
    // One write of the whole list; its change signal calls applySettings and redraws.
    if (rules) model_.settings().setAlertRules(*rules);
    else requestRefresh();
}

void AlertsPage::refresh() {
    setHasFirstSample(true); // the alerts and rules are there without a sample
    const AppSettings& settings = model_.settings();
    P::View view = P::present(model_.alerts().alerts(), settings.alertRules(), settings.notificationsEnabled(),
                              {.timeOfDay = &AlertsPage::timeOfDay,
                               .number = &AlertsPage::localNumber,
                               .scientific = &AlertsPage::localScientific,
                               .fits = fitsField_});
    if (hasShown_ && view == shown_) return;
    hasShown_ = true;
    clear_->setEnabled(view.canClear);
    noAlerts_->setVisible(view.noAlerts);
    alertRows_.sync(view.recent);
    if (notifications_->isChecked() != view.notifications) {
        const QSignalBlocker quiet(notifications_);
        notifications_->setChecked(view.notifications);
        notifications_->update();
    }
    ruleEditors_.sync(view.rules);
    shown_ = std::move(view);
}

} // namespace quillmere

#include "moc_AlertsPage.cpp"
