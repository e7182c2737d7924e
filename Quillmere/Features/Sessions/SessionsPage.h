#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "DesignSystem/KeyedWidgets.h"
#include "DesignSystem/PageScaffold.h"
#include "Features/Sessions/SessionsPresenter.h"

class QTimer;

namespace quillmere {

class AppModel;
class BigFigure;
class Button;
class Card;
class EmptyState;
class Label;
class SessionDetailCard;
class TextField;

// One saved session: its name and start (with its length) to click, and its delete button.
class SessionRowWidget : public QWidget {
    Q_OBJECT
public:
    explicit SessionRowWidget(const SessionsPresenter::Row& row, QWidget* parent = nullptr);
    void setRow(const SessionsPresenter::Row& row);
    const SessionsPresenter::Row& row() const { return row_; }
    Label* detailLabel() const { return detail_; }
    QWidget* recordButton() const { return label_; }
    Button* deleteButton() const { return delete_; }

signals:
    void selected(int64_t id);
    void deleteRequested(int64_t id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SessionsPresenter::Row row_;
    QWidget* label_ = nullptr;
    Label* name_ = nullptr;
    Label* detail_ = nullptr;
    Button* delete_ = nullptr;
    bool hovered_ = false;
};

// Records a named stretch of time through the model, and lists, shows and deletes the stored
// sessions. The stored list is read on the model's worker when the page shows, after a stop and
// after a delete; only the answer to the newest question is shown.
class SessionsPage : public PageScaffold {
    Q_OBJECT
public:
    using DateText = std::function<std::string(Date)>;
    // `date` writes a session's start in the user's locale (the default: abbreviated date, short
    // time); `now` is the wall clock for the elapsed figure.
    explicit SessionsPage(AppModel& model, QWidget* parent = nullptr);
    SessionsPage(AppModel& model, DateText date, std::function<Date()> now, QWidget* parent = nullptr);

    void start();
    void stop();
    void select(int64_t id);
    void remove(int64_t id);

    Card* recordingCard() const { return recording_; }
    TextField* nameField() const { return name_; }
    Button* startButton() const { return start_; }
    Button* stopButton() const { return stop_; }
    BigFigure* elapsedFigure() const { return elapsed_; }
    Label* saveErrorLabel() const { return saveError_; }
    QTimer* clock() const { return clock_; }
    SessionDetailCard* detailCard() const { return detail_; }
    Card* pastCard() const { return past_; }
    EmptyState* noSavedState() const { return noSaved_; }
    const std::vector<SessionRowWidget*>& rows() const { return rows_.widgets(); }
    const std::vector<StoredSession>& stored() const { return stored_; }
    const std::optional<SessionSummary>& selected() const { return selected_; }

    // "Dec 14, 2026 at 9:41 PM" in the user's locale.
    static std::string startDate(Date date);

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Asks the store for its sessions (after `task`, on the worker); the answer is shown only if
    // no newer question was asked meanwhile.
    void load();
    void loadAfter(std::function<void()> task);
    void showStored(std::vector<StoredSession> sessions);
    void keepFocusInList(const std::vector<SessionsPresenter::Row>& rows);
    void showSelected();
    void tick();
    void updateClock();

    AppModel& model_;
    DateText date_;
    std::function<Date()> now_;
    std::vector<StoredSession> stored_;
    std::optional<SessionSummary> selected_;
    uint64_t generation_ = 0;
    bool selectLastSummary_ = false;
    bool onScreen_ = false;
    SessionsPresenter::Recording recordingShown_;

    Card* recording_ = nullptr;
    QWidget* idle_ = nullptr;
    TextField* name_ = nullptr;
    Button* start_ = nullptr;
    QWidget* running_ = nullptr;
    BigFigure* elapsed_ = nullptr;
    Button* stop_ = nullptr;
    Label* saveError_ = nullptr;
    QTimer* clock_ = nullptr;
    SessionDetailCard* detail_ = nullptr;
    Card* past_ = nullptr;
    QWidget* rowColumn_ = nullptr;
    EmptyState* noSaved_ = nullptr;
    KeyedWidgets<SessionsPresenter::Row, SessionRowWidget> rows_;
};

} // namespace quillmere
