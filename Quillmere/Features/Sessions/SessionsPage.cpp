/*
 * Runs the sessions page: a card that starts and stops a recording, the detail of the chosen
 * session and the list of stored ones. Recording state arrives through refresh, on the
 * controller's state changes and on a one-second clock, and is compared with what was last shown.
 * The list takes another path: loadAfter reads the store on a worker and showStored turns the
 * answer into rows. Rows signal back with a session id, which select looks up in the sessions last
 * listed.
 */
#include "Features/Sessions/SessionsPage.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "App/AppModel.h"
#include "DesignSystem/Badges.h"
#include "DesignSystem/Button.h"
#include "DesignSystem/Card.h"
#include "DesignSystem/Clickable.h"
#include "DesignSystem/EmptyState.h"
#include "DesignSystem/Figures.h"
#include "DesignSystem/FocusHandOff.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/Text.h"
#include "DesignSystem/TextField.h"
#include "DesignSystem/Theme.h"
#include "Features/Root/PageFrame.h"
#include "Features/Sessions/SessionDetailCard.h"
#include "Features/Shared/LocalDate.h"

namespace quillmere {

namespace P = SessionsPresenter;

namespace {

constexpr int kClockMilliseconds = 1000;

// Installs the layout on the widget, which then owns it; callers may also reach it later through
// layout().
QVBoxLayout* columnOf(QWidget* w, int spacing) {
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

SessionRowWidget::SessionRowWidget(const P::Row& row, QWidget* parent) : QWidget(parent), row_(row) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(6, 4, 6, 4);
    line->setSpacing(8);
    // The whole label is the click target.
    label_ = new QWidget(this);
    auto* texts = columnOf(label_, 2);
    name_ = new Label(qs(row.name), Theme::font(TextStyle::body, QFont::Medium), Foreground::primary, label_);
    name_->setSingleLine(true);
    detail_ = new Label(qs(row.detail), Theme::font(TextStyle::caption), Foreground::secondary, label_);
    texts->addWidget(name_);
    texts->addWidget(detail_);
    label_->setAccessibleName(qs(row.spoken));
    Clickable* click = Clickable::attach(label_);
    // The id is read from row_ at the click, not captured here, so the signal stays right after
    // setRow has given the widget another row.
    connect(click, &Clickable::clicked, this, [this] { emit selected(row_.id); });
    // Its texts reach its edges: the ring stands outside them.
    ringFocus(label_, {.shape = GlassShape::rounded(6), .outset = {3, 3, 3, 3}, .anyReason = true});
    line->addWidget(label_, 1, Qt::AlignVCenter);
    delete_ = new Button(QString(), Button::Role::destructive, this);
    delete_->setSymbol("trash");
    delete_->setControlSize(Button::Size::small);
    delete_->setAccessibleName(qs(row.deleteName));
    setPlainToolTip(delete_, qs(P::kDeleteTip));
    connect(delete_, &Button::clicked, this, [this] { emit deleteRequested(row_.id); });
    line->addWidget(delete_, 0, Qt::AlignVCenter);
}

// Updates the spoken names along with the visible texts, so a screen reader does not announce an
// earlier name or start.
void SessionRowWidget::setRow(const P::Row& row) {
    row_ = row;
    name_->setTextIfChanged(qs(row.name));
    detail_->setTextIfChanged(qs(row.detail));
    Accessibility::setName(label_, qs(row.spoken));
    Accessibility::setName(delete_, qs(row.deleteName));
}

// A faint wash under the pointer shows what a click picks.
void SessionRowWidget::paintEvent(QPaintEvent*) {
    if (!hovered_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    WashPanel::paint(p, rect(), GlassShape::rounded(8), 0.05, Theme::darkFor(this));
}

void SessionRowWidget::enterEvent(QEnterEvent* event) {
    // Only records the state; update schedules the repaint in which paintEvent draws the wash or
    // leaves it out.
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void SessionRowWidget::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

SessionsPage::SessionsPage(AppModel& model, QWidget* parent)
    : SessionsPage(model, &SessionsPage::startDate, Clock::now, parent) {}

// The row callbacks use rowColumn_, which the body creates further down. They are merely stored
// here, so the first sync must wait until the column has its layout.
SessionsPage::SessionsPage(AppModel& model, DateText date, std::function<Date()> now, QWidget* parent)
    : PageScaffold(&model, samplingKeys(Page::sessions), pageHeader(Page::sessions),
                   {.subtitle = qs(P::kSubtitle), .gridMinimum = 400, .fitsWindow = false}, parent),
      model_(model), date_(std::move(date)), now_(std::move(now)),
      rows_({.key = [](const P::Row& r) { return std::to_string(r.id); },
             .make =
                 [this](const P::Row& r) {
                     auto* row = new SessionRowWidget(r, rowColumn_);
                     connect(row, &SessionRowWidget::selected, this, &SessionsPage::select);
                     connect(row, &SessionRowWidget::deleteRequested, this, &SessionsPage::remove);
                     rowColumn_->layout()->addWidget(row);
                     return row;
                 },
             .update = [](SessionRowWidget& w, const P::Row& r) { w.setRow(r); },
             .remove =
                 [this](SessionRowWidget* w) {
                     rowColumn_->layout()->removeWidget(w);
                     // The widget lives on until the event loop runs deleteLater, so it is hidden
                     // now to vanish with its record.
                     w->hide();
                     w->deleteLater();
                 },
             .removesInPlace = true}) {
    recording_ = new Card(qs(P::kNewSession), std::string(P::kRecordSymbol), nullptr, false, this);

    // The idle and running panels share one card. The page starts with the idle one showing, and
    // refresh swaps them.
    idle_ = new QWidget(recording_);
    auto* idle = columnOf(idle_, 12);
    auto* entry = new QHBoxLayout();
    entry->setSpacing(8);
    name_ = new TextField(qs(P::kNamePlaceholder), idle_);
    name_->setFixedWidth(P::kNameWidth);
    entry->addWidget(name_, 0, Qt::AlignVCenter);
    start_ = new Button(qs(P::kStart), Button::Role::primary, idle_);
    entry->addWidget(start_, 0, Qt::AlignVCenter);
    entry->addStretch(1);
    idle->addLayout(entry);
    idle->addWidget(new UnavailableNote(qs(P::kNote), idle_));
    recording_->addContent(idle_);

    running_ = new QWidget(recording_);
    auto* running = columnOf(running_, 12);
    elapsed_ = new BigFigure(Hues::high, running_);
    running->addWidget(elapsed_, 0, Qt::AlignLeft);
    stop_ = new Button(qs(P::kStop), Button::Role::primary, running_);
    running->addWidget(stop_, 0, Qt::AlignLeft);
    running_->hide();
    recording_->addContent(running_);
    saveError_ = new Label(QString(), Theme::font(TextStyle::callout), Hues::high, recording_);
    saveError_->setWordWrap(true);
    saveError_->hide();
    recording_->addContent(saveError_);
    addCard(recording_);

    detail_ = new SessionDetailCard(this);
    detail_->hide();
    addCard(detail_);

    past_ = new Card(qs(P::kPast), std::string(P::kPastSymbol), nullptr, false, this);
    rowColumn_ = new QWidget(past_);
    columnOf(rowColumn_, 2);
    noSaved_ = new EmptyState(QString(), std::string(P::kPastSymbol), qs(P::kNoSaved), EmptyState::Ground::card, rowColumn_);
    // Where the keyboard goes on once the last record is deleted.
    FocusHandOff::outcomeLine(noSaved_);
    // The empty line sits in the same column as the rows, ahead of them, and showStored shows it
    // when there are none.
    rowColumn_->layout()->addWidget(noSaved_);
    past_->addContent(rowColumn_);
    addCard(past_);

    clock_ = new QTimer(this);
    // The clock is not started here; updateClock does that once the page is on screen and a
    // recording runs.
    clock_->setInterval(kClockMilliseconds);
    connect(clock_, &QTimer::timeout, this, &SessionsPage::tick);

    connect(start_, &Button::clicked, this, &SessionsPage::start);
    // Return only ends the edit; the button starts.
    connect(stop_, &Button::clicked, this, &SessionsPage::stop);
    refreshOn(&model_.sessions(), &SessionController::stateChanged);
    setHasFirstSample(true); // the recording and the stored sessions need no sample
}

std::string SessionsPage::startDate(Date date) { return abbreviatedDateTime(date); }

// Passes the name on as typed and empties the field for the next one. The card does not change
// here: refresh swaps the panels from the controller's state.
void SessionsPage::start() {
    model_.startSession(ss(name_->text()));
    name_->clear();
}

void SessionsPage::stop() {
    // The model queues the summary's write on its worker before this reload, so the reload lists
    // the stored session; its detail is the summary just made.
    model_.stopSession();
    // Set before loading and cleared by the first answer that is accepted. If a delete or a new
    // appearance overtakes this load, the later answer still brings the detail.
    selectLastSummary_ = true;
    load();
}

void SessionsPage::select(int64_t id) {
    // Looks in the list last shown, without asking the store. An id no longer in it clears the
    // detail as well.
    const auto it = std::find_if(stored_.begin(), stored_.end(), [id](const StoredSession& s) { return s.id == id; });
    // A summary that does not decode clears the detail, without a word.
    selected_ = it == stored_.end() ? std::nullopt : P::selection(*it);
    showSelected();
}

void SessionsPage::remove(int64_t id) {
    // One task deletes and lists again; the detail stays whatever it shows.
    loadAfter([history = model_.history(), id] { history->deleteSession(id); });
}

void SessionsPage::load() { loadAfter({}); }

// Numbers each question so that a late answer cannot replace a newer list. If question 5 is asked
// while 4 is under way, the answer to 4 finds generation_ at 5 and is dropped. The task of
// question 4 has still run by then, so a delete takes effect even when its list is not shown.
void SessionsPage::loadAfter(std::function<void()> task) {
    const uint64_t asked = ++generation_;
    model_.post(
        this,
        [history = model_.history(), task = std::move(task)] {
            // Runs ahead of the read in the same job, so the list returned already reflects it.
            if (task) task();
            return history->sessions();
        },
        [this, asked](std::vector<StoredSession> sessions) {
            if (asked != generation_) return; // a newer question is on its way
            showStored(std::move(sessions));
            // After a stop, the first list that holds its session brings its detail.
            if (std::exchange(selectLastSummary_, false)) {
                selected_ = model_.sessions().lastSummary();
                showSelected();
            }
        });
}

void SessionsPage::showStored(std::vector<StoredSession> sessions) {
    stored_ = std::move(sessions);
    const std::vector<P::Row> rows = P::saved(stored_, date_);
    // Shown before the focus is handed on, since the line may have to take it and a hidden widget
    // cannot hold the focus.
    noSaved_->setVisible(rows.empty());
    // Has to precede the sync, which removes the widgets whose focus and neighbours are examined
    // here.
    keepFocusInList(rows);
    rows_.sync(rows);
}

// A record deleted from the keyboard takes its row, and the focus on it, away: the focus goes on
// to the same control of the next record (the one before at the end of the list, the line that
// says the list is empty after the last), before the row goes, so nothing else is heard first.
void SessionsPage::keepFocusInList(const std::vector<P::Row>& rows) {
    const auto& widgets = rows_.widgets();
    const auto focused = std::find_if(widgets.begin(), widgets.end(), [](const SessionRowWidget* w) {
        const QWidget* focus = QApplication::focusWidget();
        return focus && w->isAncestorOf(focus);
    });
    // The focus is elsewhere, so a changed list must not pull it in.
    if (focused == widgets.end()) return;
    const auto stays = [&rows](const SessionRowWidget* w) {
        return std::any_of(rows.begin(), rows.end(), [w](const P::Row& r) { return r.id == w->row().id; });
    };
    if (stays(*focused)) return;
    // Remembers which of the row's two controls had the focus, so that repeated deletes can go on
    // from delete button to delete button.
    const bool onDelete = (*focused)->deleteButton()->hasFocus();
    // Looks down the old list first, then up, passing over rows that go as well. With A, B and C
    // listed, losing B hands on to C, and losing C hands on to B.
    const auto next = std::find_if(focused + 1, widgets.end(), stays);
    // A reverse iterator made from the focused row starts at the row above it; for the first row
    // it equals rend, so nothing is found.
    const auto before = std::find_if(std::make_reverse_iterator(focused), widgets.rend(), stays);
    SessionRowWidget* heir = next != widgets.end() ? *next : before != widgets.rend() ? *before : nullptr;
    if (!heir) return FocusHandOff::pass(*focused, noSaved_);
    FocusHandOff::pass(*focused, onDelete ? static_cast<QWidget*>(heir->deleteButton()) : heir->recordButton());
}

void SessionsPage::showSelected() {
    // Without a selection the card keeps its former view and is merely hidden.
    if (selected_) detail_->setView(SessionDetailPresenter::present(*selected_));
    detail_->setVisible(selected_.has_value());
}

void SessionsPage::refresh() {
    const auto& session = model_.sessions().session();
    const P::Recording recording = P::recording(session ? std::optional<Date>(session->start) : std::nullopt, now_());
    // The panels are swapped on a change only, so the ticks of the clock leave the title and the
    // focus alone.
    if (recording.running != recordingShown_.running || recording.title != recordingShown_.title) {
        recording_->setTitle(qs(recording.title));
        // The focus follows the button pressed to its counterpart, never off to the sidebar.
        QWidget* showing = recording.running ? running_ : idle_;
        QWidget* hiding = recording.running ? idle_ : running_;
        // The order matters: the new panel must be visible to take the focus, and the old one must
        // not hide while holding it, or Qt would move the focus to some other widget.
        showing->show();
        FocusHandOff::pass(hiding, recording.running ? static_cast<QWidget*>(stop_) : start_);
        hiding->hide();
    }
    // Skips the update while the text is unchanged. After a stop the old figure stays in the
    // hidden panel.
    if (recording.running && recording.elapsed != recordingShown_.elapsed)
        elapsed_->setFigure(qs(recording.elapsed), std::nullopt, qs(P::kRecordingCaption));
    // Must be stored before updateClock, which reads the running state from it.
    recordingShown_ = recording;
    const auto& failed = model_.sessions().saveError();
    if (failed) saveError_->setTextIfChanged(qs(P::saveFailure(failed->name, failed->reason)));
    // The message stays for as long as the controller reports a failure, and goes at the first
    // refresh without one.
    saveError_->setVisible(failed.has_value());
    updateClock();
}

void SessionsPage::tick() { refresh(); }

// Ticks only while a recording runs on a visible page. The check for an active timer matters
// because starting a QTimer again restarts its interval, so frequent refreshes could keep putting
// off the next tick.
void SessionsPage::updateClock() {
    const bool run = onScreen_ && recordingShown_.running;
    if (run && !clock_->isActive()) clock_->start();
    else if (!run && clock_->isActive()) clock_->stop();
}

void SessionsPage::showEvent(QShowEvent* event) {
    PageScaffold::showEvent(event);
    onScreen_ = true;
    // Each appearance reads the store again.
    load();
    // onScreen_ is already set, so a recording under way starts the clock again. Elapsed time
    // comes from the session's start and the present time, not from counted ticks, so a pause
    // while hidden loses nothing.
    updateClock();
}

void SessionsPage::hideEvent(QHideEvent* event) {
    PageScaffold::hideEvent(event);
    // Cleared before updateClock, which then stops the ticking; the recording itself is not
    // touched.
    onScreen_ = false;
    updateClock();
}

} // namespace quillmere

#include "moc_SessionsPage.cpp"
