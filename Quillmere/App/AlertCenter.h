#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>

#include "Alerts/Alert.h"
#include "App/WorkerPost.h"
#include "App/Notifier.h"
#include "History/HistoryStore.h"

namespace quillmere {

class AppSettings;

// The alerts of this run and of earlier runs, newest first, for the alerts page and the sidebar's
// badge. Every fired alert is recorded in the history and, when its rule and the preferences ask
// for it, posted as a notification. Main thread only.
class AlertCenter final : public QObject {
    Q_OBJECT
public:
    static constexpr size_t kMaxAlerts = 300;
    static constexpr int64_t kLoadedAtStart = 200;

    AlertCenter(std::shared_ptr<HistoryStore> history, WorkerPost post, const AppSettings& settings,
                const Notifier& notifier, QObject* parent = nullptr);

    const std::vector<Alert>& alerts() const { return alerts_; }

    // A batch in the order the rules fired it: put first, the list cut to 300.
    void handle(std::vector<Alert> fired);
    // Merges up to 200 stored alerts in by date. An alert of this run that the history already
    // holds is not listed twice, and nothing comes back after a clear that followed the request.
    void loadStored();
    // Empties the list at once and the stored alerts after it.
    void clear();

    // A stored row as an alert: absent when its rule names no alert kind; an unknown severity is
    // info; a fresh id; never posted.
    static std::optional<Alert> fromStored(const StoredAlert& row);

signals:
    void changed();

private:
    void assign(std::vector<Alert> alerts);

    std::shared_ptr<HistoryStore> history_;
    WorkerPost post_;
    const AppSettings& settings_;
    const Notifier& notifier_;
    std::vector<Alert> alerts_;
    std::set<int64_t> recorded_; // history row ids of the alerts recorded by this run
    uint64_t clears_ = 0;
};

} // namespace quillmere
