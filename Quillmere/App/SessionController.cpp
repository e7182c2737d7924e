/*
 * Records one session at a time on the main thread and leaves the history's writes to the worker.
 * start() posts the insert of a row and stop() posts the summary for it; the two tasks share the
 * row id through a pointer, so posts must run in the order they were made. Answers return as
 * queued calls and are ignored once a later recording has replaced what they belong to.
 */
#include "App/SessionController.h"

#include <QMetaObject>

namespace quillmere {

SessionController::SessionController(std::shared_ptr<HistoryStore> history, WorkerPost post,
                                     std::function<Date()> wall, QObject* parent)
    : QObject(parent), history_(std::move(history)), post_(std::move(post)), wall_(std::move(wall)) {}

void SessionController::start(const std::string& name) {
    if (session_) stop();
    saveError_.reset();
    const std::string title = name.empty() ? "Session" : name;
    const Date now = wall_();
    session_.emplace(title, now);
    // A new pointer for each recording: tasks posted for the former one keep their own, so its
    // summary can't end up in this row.
    auto row = std::make_shared<int64_t>(0);
    row_ = row;
    post_([this, history = history_, row, title, now] {
        *row = history->startSession(title, now);
        QMetaObject::invokeMethod(
            this,
            [this, row, id = *row] {
                if (row != row_ || id == sessionID_) return; // a later recording has started since
                sessionID_ = id;
                emit stateChanged();
            },
            Qt::QueuedConnection);
    });
    emit stateChanged();
}

void SessionController::stop() {
    if (!session_) return;
    SessionSummary summary = session_->summary(wall_());
    session_.reset();
    const std::string json = summary.toJSON();
    const std::string name = summary.name;
    const Date start = summary.start, end = summary.end;
    // Moves the summary away, so the JSON, name and dates for the worker are copied out before
    // this.
    lastSummary_ = std::move(summary);
    saveError_.reset();
    // Only the pointer's identity counts, as a mark for this stop; the number in it isn't read.
    auto saving = std::make_shared<int>(0);
    saving_ = saving;
    // Runs after the start's insert, so the row id is there; a row that is gone (the history was
    // deleted meanwhile) is written whole.
    post_([this, history = history_, row = row_, name, start, end, json, saving] {
        auto error = history->finishSession(*row, name, start, end, json);
        if (!error) return;
        QMetaObject::invokeMethod(
            this,
            [this, name, saving, error = std::move(*error)] {
                if (saving != saving_) return; // another recording has started or stopped since
                saveError_ = SaveError{.name = name, .reason = error};
                emit stateChanged();
            },
            Qt::QueuedConnection);
    });
    emit stateChanged();
}

void SessionController::add(const SystemSnapshot& snapshot) {
    if (!session_) return;
    session_->add(snapshot);
    emit recorded();
}

} // namespace quillmere

#include "moc_SessionController.cpp"
