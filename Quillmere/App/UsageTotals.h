#pragma once

#include <cstdint>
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
// once a minute, and the byte totals since launch, added up from the snapshots. Main thread only.
class UsageTotals final : public QObject {
    Q_OBJECT
public:
    static constexpr double kRefreshPeriod = 60; // seconds

    UsageTotals(std::shared_ptr<HistoryStore> history, WorkerPost post, AppClocks clocks = {},
                QObject* parent = nullptr);

    const DailyUsage& daily() const { return daily_; }
    const Totals& launchTotals() const { return launch_; }

    // Rate × interval of the snapshot's disk and network figures.
    void addLaunch(const SystemSnapshot& snapshot);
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
    std::shared_ptr<HistoryStore> history_;
    WorkerPost post_;
    AppClocks clocks_;
    DailyUsage daily_;
    Totals launch_;
    std::optional<double> lastRequest_; // monotonic
    uint64_t requested_ = 0;            // sequence number of the newest request
    uint64_t answered_ = 0;             // sequence number of the answer shown
};

} // namespace quillmere
