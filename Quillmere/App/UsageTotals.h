#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>

#include "App/WorkerPost.h"
#include "History/DailyUsage.h"
#include "History/HistoryStore.h"
#include "Models/SystemSnapshot.h"

namespace quillmere {

// The model's clocks: the wall clock for dates, the monotonic one for throttles.
struct AppClocks {
    std::function<Date()> wall = Clock::now;
    std::function<double()> monotonic = Monotonic::now;
};

// Today's totals and averages and the typical battery drain, read from the history at most about
// once a minute, and the byte totals since launch, added up from the snapshots. Today's bytes also
// count the snapshots applied since the history's answer, so today never lags behind since
// launch between answers. Main thread only.
class UsageTotals final : public QObject {
    Q_OBJECT
public:
    static constexpr double kRefreshPeriod = 60; // seconds
    // Snapshots waiting for a history answer, at most; beyond it the oldest are merged.
    static constexpr size_t kMaxUnanswered = 3600;

    UsageTotals(std::shared_ptr<HistoryStore> history, WorkerPost post, AppClocks clocks = {},
                QObject* parent = nullptr);

    const DailyUsage& daily() const { return daily_; }
    const Totals& launchTotals() const { return launch_; }

    // Rate × interval of the snapshot's disk and network figures, added to the launch totals and,
    // until the history's answer holds the snapshot, to today's (as the history counts it). Today
    // moving by a snapshot emits nothing: it is read with the snapshot that moved it.
    void add(const SystemSnapshot& snapshot);
    // Asks the history now; the answer arrives later. Of several requests in flight, the answer to
    // the newest one stands: an older answer arriving after it is dropped.
    void refresh();
    // Refreshes when more than a minute has passed since the last request, on the monotonic clock
    // (a wall clock set back must not stop the refreshes).
    void refreshIfDue();

signals:
    void dailyChanged();
    void launchTotalsChanged();

private:
    void take(DailyUsage usage);
    void addToday(const SystemSnapshot& snapshot);
    void sumToday();

    std::shared_ptr<HistoryStore> history_;
    WorkerPost post_;
    AppClocks clocks_;
    DailyUsage daily_;
    Totals launch_;
    Totals historyToday_; // today's bytes as the history last answered
    // Bytes of the snapshots applied after the newest one the answer holds, by monotonic instant.
    std::deque<std::pair<double, Totals>> unanswered_;
    std::optional<double> lastRequest_; // monotonic
    uint64_t requested_ = 0;            // sequence number of the newest request
    uint64_t answered_ = 0;             // sequence number of the answer shown
};

} // namespace quillmere
