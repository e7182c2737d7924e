#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "App/WorkerPost.h"
#include "History/HistoryStore.h"
#include "Sessions/SessionRecorder.h"

namespace quillmere {

// A named recording: every applied snapshot is folded into it until it stops, when its summary is
// stored as JSON in the history's row for it. Main thread only.
class SessionController final : public QObject {
    Q_OBJECT
public:
    SessionController(std::shared_ptr<HistoryStore> history, WorkerPost post,
                      std::function<Date()> wall = Clock::now, QObject* parent = nullptr);

    bool isRecording() const { return session_.has_value(); }
    const std::optional<SessionRecorder>& session() const { return session_; }
    const std::optional<SessionSummary>& lastSummary() const { return lastSummary_; }
    // The history row of the recording started last; 0 until the history has answered.
    int64_t sessionID() const { return sessionID_; }
    // Why the recording stopped last could not be stored; absent while nothing failed since the
    // last start.
    struct SaveError {
        std::string name; // the recording's
        std::string reason;
        bool operator==(const SaveError&) const = default;
    };
    const std::optional<SaveError>& saveError() const { return saveError_; }

    // An empty name records as "Session". A recording still running is stopped and stored first.
    void start(const std::string& name);
    // Stores the summary in the recording's own row, also when the history has not yet given that
    // row's id back (the store runs its work in order), or in a new row when that one is gone.
    // A failure is saveError(), with stateChanged().
    void stop();
    void add(const SystemSnapshot& snapshot);

signals:
    void stateChanged();
    void recorded(); // a snapshot was added to the running recording

private:
    std::shared_ptr<HistoryStore> history_;
    WorkerPost post_;
    std::function<Date()> wall_;
    std::optional<SessionRecorder> session_;
    std::optional<SessionSummary> lastSummary_;
    std::optional<SaveError> saveError_;
    std::shared_ptr<int> saving_; // the last stop's, so only its answer is shown
    int64_t sessionID_ = 0;
    // The running or last recording's row id, written and read only on the worker.
    std::shared_ptr<int64_t> row_;
};

} // namespace quillmere
