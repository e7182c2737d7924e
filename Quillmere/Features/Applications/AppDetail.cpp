/*
 * Builds the card for one selected application and keeps it in step with snapshots and with the
 * history read for it. The constructor creates the widgets once; after that setApp(), setRange()
 * and the arrival of history rows change app_, range_ or rows_ and call render(), which derives a
 * View from them and touches the widgets only if it differs from the last one. load() asks for
 * history through a replaceable loader and drops answers that a later request has overtaken. The
 * buttons act on the application held at the moment of the click.
 */
#include "Features/Applications/AppDetail.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QProcess>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "App/FileManager.h"
#include "App/ProcessActions.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Charts/HistoryChart.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/SegmentedControl.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/Theme.h"
#include "Utilities/Formatters.h"

namespace quillmere {

namespace P = AppDetailPresenter;

// One of the application's processes: name, pid, then CPU and memory at the trailing edge.
class AppDetail::ProcessLine : public QWidget {
public:
    // Every line has a layout of its own, so nothing aligns the columns between lines except the
    // fixed widths of the two figures. The labels start empty and are filled by setLine(), the
    // same path later updates take.
    ProcessLine(const P::ProcessLine& line, QWidget* parent) : QWidget(parent) {
        const QFont callout = Theme::font(TextStyle::callout);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        name_ = new Label(QString(), callout, Foreground::primary, this);
        name_->setSingleLine(true);
        pid_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::tertiary, this);
        cpu_ = new Label(QString(), callout, Foreground::primary, this);
        cpu_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cpu_->setFixedWidth(60);
        memory_ = new Label(QString(), callout, Foreground::primary, this);
        memory_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        memory_->setFixedWidth(80);
        row->addWidget(name_, 0, Qt::AlignVCenter);
        row->addWidget(pid_, 0, Qt::AlignVCenter);
        // Takes up the spare width, which pushes the figures to the trailing edge however long the
        // name is.
        row->addStretch(1);
        row->addWidget(cpu_, 0, Qt::AlignVCenter);
        row->addWidget(memory_, 0, Qt::AlignVCenter);
        setLine(line);
    }

    void setLine(const P::ProcessLine& line) {
        name_->setTextIfChanged(qs(line.name));
        pid_->setTextIfChanged(qs(line.pidText));
        cpu_->setTextIfChanged(qs(line.cpu));
        memory_->setTextIfChanged(qs(line.memory));
    }

    std::vector<QString> texts() const { return {name_->text(), pid_->text(), cpu_->text(), memory_->text()}; }

private:
    Label* name_ = nullptr;
    Label* pid_ = nullptr;
    Label* cpu_ = nullptr;
    Label* memory_ = nullptr;
};

namespace {

Button* actionButton(std::string_view title, Button::Role role, QWidget* parent) {
    auto* button = new Button(qs(title), role, parent);
    button->setControlSize(Button::Size::small);
    return button;
}

// The presenter and the chart each have their own point type, so the values are copied across one
// by one, in the same order.
std::vector<HistoryChart::Point> points(const std::vector<P::Point>& from) {
    std::vector<HistoryChart::Point> out;
    out.reserve(from.size());
    for (const auto& p : from) out.push_back({p.date, p.value});
    return out;
}

// Made while the arguments for the Card base are evaluated, before any member of AppDetail exists.
// It therefore has no parent yet, and the object name is how the constructor body finds it again.
QWidget* actionRow() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("appActions"));
    return row;
}

// The history store on the model's worker, so the page never waits on the database.
AppDetail::Loader storeLoader(AppModel& model) {
    // The history handle and the key are captured by value, so the work on the other thread does
    // not depend on the page or on the caller's string. The model itself is held by reference and
    // must outlive the loader.
    return [&model](QObject* receiver, const std::string& key, Date since, std::function<void(std::vector<AppRow>)> done) {
        model.post(receiver, [history = model.history(), key, since] { return history->appRows(key, since); },
                   std::move(done));
    };
}

} // namespace

// Anything left out of `actions` is replaced by the application's own. The callbacks given to
// processes_ use lines_, which is still null at this point; they may run only once the body has
// created that layout, which is why render() comes near the end.
AppDetail::AppDetail(AppModel& model, const ApplicationSnapshot& app, Actions actions, QWidget* parent)
    : Card(qs(app.name), std::string(P::kSymbol), actionRow(), true, parent),
      model_(model),
      confirmer_(actions.confirmer ? *actions.confirmer : ProcessActions::defaultConfirmer()),
      loader_(actions.loader ? std::move(actions.loader) : storeLoader(model)),
      bus_(std::move(actions.bus)),
      app_(app),
      processes_({.key = [](const P::ProcessLine& line) { return std::to_string(line.pid); },
                  .make =
                      [this](const P::ProcessLine& line) {
                          auto* widget = new ProcessLine(line, this);
                          lines_->addWidget(widget);
                          return widget;
                      },
                  .update = [](ProcessLine& widget, const P::ProcessLine& line) { widget.setLine(line); },
                  .remove =
                      [this](ProcessLine* widget) {
                          // Deletion waits for the event loop, so the line is first taken out of
                          // the layout and hidden; otherwise it would stay on screen until then.
                          lines_->removeWidget(widget);
                          widget->hide();
                          widget->deleteLater();
                      }}) {
    setObjectName(QStringLiteral("appDetail"));

    // The action row, in the card's header.
    QWidget* trailing = findChild<QWidget*>(QStringLiteral("appActions"));
    // `trailing` is the widget from actionRow(), found by its name now that the card has taken it
    // in.
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    reveal_ = actionButton(P::kReveal, Button::Role::secondary, trailing);
    show_ = actionButton(P::kShow, Button::Role::secondary, trailing);
    quit_ = actionButton(P::kQuit, Button::Role::secondary, trailing);
    forceQuit_ = actionButton(P::kForceQuit, Button::Role::destructive, trailing);
    close_ = new Button(QString(), Button::Role::link, trailing);
    close_->setSymbol("xmark.circle.fill");
    // The button has a symbol and no text, so this name is what assistive technology can read out.
    close_->setAccessibleName(qs(P::kClose));
    for (QWidget* w : std::initializer_list<QWidget*>{reveal_, show_, quit_, forceQuit_, close_}) row->addWidget(w);

    // The handlers read app_ when clicked, not the constructor's argument, so they follow
    // setApp(). Without a bundle path a click does nothing.
    connect(reveal_, &Button::clicked, this, [this] {
        if (app_.bundlePath) FileManager::reveal(qdata(*app_.bundlePath), bus_.value_or(QDBusConnection::sessionBus()));
    });
    // Linux has no raising of another application's window: launching the entry again makes a
    // single-instance application show itself. An argument vector, never a shell.
    connect(show_, &Button::clicked, this, [this] {
        if (app_.bundlePath) QProcess::startDetached(QStringLiteral("gio"), {QStringLiteral("launch"), qdata(*app_.bundlePath)});
    });
    connect(quit_, &Button::clicked, this, [this] { quitApp(false); });
    connect(forceQuit_, &Button::clicked, this, [this] { quitApp(true); });
    // Only the selection in the model is cleared; the card does not remove itself.
    connect(close_, &Button::clicked, this, [this] { model_.navigation().setSelectedAppKey(std::nullopt); });

    stats_ = new StatGrid(3, this);
    // Across the whole card, a third each, rather than huddled at its leading edge.
    if (auto* grid = qobject_cast<QGridLayout*>(stats_->layout())) {
        grid->setAlignment(Qt::AlignTop);
        for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    }
    addContent(stats_);
    bundle_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::tertiary, this);
    bundle_->setSingleLine(true);
    addContent(bundle_);

    std::vector<QString> titles;
    for (const auto& t : P::rangeTitles()) titles.push_back(qs(t));
    picker_ = new SegmentedControl(titles, this);
    picker_->setFixedWidth(260);
    picker_->setAccessibleName(QStringLiteral("Range"));
    // The index counts segments, so the titles must be in the same order as allHistoryRanges. An
    // index beyond the list throws instead of reading past its end.
    connect(picker_, &SegmentedControl::chosen, this, [this](int index) {
        setRange(allHistoryRanges.at(static_cast<size_t>(index)));
    });
    addContent(picker_);

    // The note and the charts take turns: render() shows one and hides the other, depending on
    // whether the view has a history.
    note_ = new UnavailableNote(qs(P::kNoHistory), this);
    addContent(note_);
    // One container for both charts and their captions, so a single call shows or hides them
    // together.
    charts_ = new QWidget(this);
    auto* column = new QVBoxLayout(charts_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    memoryChart_ = new HistoryChart({}, Hues::memory, [](double v) { return Formatters::bytes(v); }, 110, std::nullopt, charts_);
    memoryCaption_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, charts_);
    cpuChart_ = new HistoryChart({}, Hues::cpu, [](double v) { return Formatters::cpu(v); }, 110, std::nullopt, charts_);
    cpuCaption_ = new Label(QString(), Theme::font(TextStyle::caption), Foreground::secondary, charts_);
    column->addWidget(memoryChart_);
    column->addWidget(memoryCaption_);
    column->addSpacing(6);
    column->addWidget(cpuChart_);
    column->addWidget(cpuCaption_);
    addContent(charts_);

    addContent(new Label(qs(P::kProcessesHeading), Theme::font(TextStyle::subheadline, QFont::DemiBold),
                         Foreground::primary, this));
    auto* list = new QWidget(this);
    // Must be set before render() below, whose sync adds the process lines to this layout.
    lines_ = new QVBoxLayout(list);
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(2);
    addContent(list);

    // Rendering first gives the card its figures while the history is still being read; the answer
    // to load() renders again.
    render();
    load();
}

void AppDetail::setApp(const ApplicationSnapshot& app) {
    // Compared before app_ is overwritten, since afterwards the keys would always match. A new
    // snapshot of the same application updates the figures without another history read.
    const bool other = app.key != app_.key;
    app_ = app;
    render();
    if (other) load();
}

void AppDetail::setRange(HistoryRange range) {
    // Choosing the current range again starts no second read.
    if (range == range_) return;
    range_ = range;
    render();
    load();
}

void AppDetail::load() {
    // If application A is asked for as number 1 and B then as number 2, a late answer to 1 finds
    // generation_ at 2 and is dropped, even if the user has returned to A in the meantime as
    // number 3.
    const uint64_t asked = ++generation_;
    const std::string key = app_.key;
    const HistoryRange range = range_;
    loader_(this, key, P::since(range, Clock::now()), [this, asked, key, range](std::vector<AppRow> rows) {
        if (asked != generation_ || key != app_.key || range != range_) return; // a newer question is under way
        rows_ = std::move(rows);
        render();
    });
}

// Rebuilds the view from the current state and applies it, or returns early when nothing has
// changed, so it can be called on every snapshot.
void AppDetail::render() {
    P::View view = P::present(app_, model_.processes(app_), range_, rows_, Clock::now());
    const bool first = !rendered_;
    rendered_ = true;
    // The first pass must go through even if the view equals the default-constructed view_, or the
    // widgets would keep their initial state.
    if (!first && view == view_) return;

    setTitle(qs(view.title));
    std::vector<StatGrid::Item> items;
    for (const auto& s : view.stats) items.push_back({qs(s.label), qs(s.value), std::nullopt});
    stats_->setItems(items);
    bundle_->setTextIfChanged(view.bundleLine ? qs(*view.bundleLine) : QString());
    bundle_->setVisible(view.bundleLine.has_value());
    reveal_->setVisible(view.canReveal);
    show_->setVisible(view.canShow);
    // The reverse of the picker's handler: the range's position in allHistoryRanges is its
    // segment, so the second range gives 1.
    picker_->setCurrent(static_cast<int>(
        std::find(allHistoryRanges.begin(), allHistoryRanges.end(), range_) - allHistoryRanges.begin()));

    note_->setVisible(!view.history);
    charts_->setVisible(view.history.has_value());
    // The charts are refilled only when the history differs, because the figures around them may
    // change while it stays the same. view_ still holds the previous view here.
    if (view.history && (first || view.history != view_.history)) {
        memoryChart_->setPoints(points(view.history->memory));
        cpuChart_->setPoints(points(view.history->cpu));
        memoryCaption_->setTextIfChanged(qs(view.history->memoryCaption));
        cpuCaption_->setTextIfChanged(qs(view.history->cpuCaption));
    }
    // Lines are matched by pid, so a process that stays in the list keeps its widget and only its
    // texts are updated.
    processes_.sync(view.processes);
    // Comes last, as the comparison above needs the old view and the steps before still read the
    // new one, which is moved from here.
    view_ = std::move(view);
}

void AppDetail::quitApp(bool force) {
    // Every process of the application, not only the lines shown; what happens next is the
    // snapshot's to tell.
    // Copies: the confirmation runs a loop of its own, in which this page may go.
    const ApplicationSnapshot app = app_;
    // The members are read for the arguments before the call begins, and nothing of this object is
    // used after it returns.
    ProcessActions::quit(app, model_.processes(app), force, confirmer_);
}

// Reads the texts back from the labels rather than from view_, so the result is what the lines
// really display.
std::vector<std::vector<QString>> AppDetail::processLines() const {
    std::vector<std::vector<QString>> out;
    for (const ProcessLine* line : processes_.widgets()) out.push_back(line->texts());
    return out;
}

} // namespace quillmere

#include "moc_AppDetail.cpp"
