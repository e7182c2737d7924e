/*
 * Keeps the alert list in memory on the main thread, while reads and writes of the history run as
 * posted tasks. What those tasks learn, a new row's id or the stored rows, comes back as a queued
 * call, so the list and recorded_ need no lock. The tasks must run in the order they are posted: a
 * load then sees an earlier write's row only after its id has reached recorded_.
 */
#include "App/AlertCenter.h"

#include <algorithm>

#include <QMetaObject>

#include "Settings/AppSettings.h"

namespace quillmere {

AlertCenter::AlertCenter(std::shared_ptr<HistoryStore> history, WorkerPost post, const AppSettings& settings,
                         const Notifier& notifier, QObject* parent)
    : QObject(parent), history_(std::move(history)), post_(std::move(post)), settings_(settings),
      notifier_(notifier) {}

void AlertCenter::assign(std::vector<Alert> alerts) {
    if (alerts == alerts_) return;
    alerts_ = std::move(alerts);
    emit changed();
}

void AlertCenter::handle(std::vector<Alert> fired) {
    if (fired.empty()) return;
    std::vector<Alert> list = fired;
    list.reserve(fired.size() + alerts_.size());
    list.insert(list.end(), alerts_.begin(), alerts_.end());
    // The oldest entries sit at the end: 299 listed and 3 fired make 302, and the last 2 go.
    if (list.size() > kMaxAlerts) list.resize(kMaxAlerts);
    assign(std::move(list));

    // Walks the batch itself, not the cut list, so an alert beyond the limit is still recorded and
    // posted.
    for (const auto& a : fired) {
        post_([this, history = history_, a] {
            const int64_t id = history->recordAlert(a.date, std::string(toString(a.kind)),
                                                    std::string(toString(a.severity)), a.title, a.body, a.subject);
            // Without a row id there is nothing for a later load to match.
            if (id == 0) return;
            QMetaObject::invokeMethod(this, [this, id] { recorded_.insert(id); }, Qt::QueuedConnection);
        });
        if (a.notify && settings_.notificationsEnabled()) notifier_.post(a);
    }
}

std::optional<Alert> AlertCenter::fromStored(const StoredAlert& row) {
    const auto kind = alertKindFromString(row.rule);
    if (!kind) return std::nullopt;
    return Alert{.id = UUID::random(),
                 .date = row.date,
                 .kind = *kind,
                 .severity = alertSeverityFromString(row.severity).value_or(AlertSeverity::info),
                 .title = row.title,
                 .body = row.body,
                 .subject = row.subject,
                 .notify = false};
}

void AlertCenter::loadStored() {
    const uint64_t clears = clears_;
    post_([this, history = history_, clears] {
        auto rows = history->alerts(kLoadedAtStart);
        QMetaObject::invokeMethod(
            this,
            [this, clears, rows = std::move(rows)] {
                // A clear since the request removed these rows from the history too.
                if (clears != clears_) return;
                std::vector<Alert> merged = alerts_;
                for (const auto& row : rows) {
                    // Recorded by this run and listed already.
                    if (recorded_.count(row.id)) continue;
                    if (auto alert = fromStored(row)) merged.push_back(std::move(*alert));
                }
                // Being stable, the sort keeps listed alerts ahead of stored rows with the same
                // date.
                std::stable_sort(merged.begin(), merged.end(),
                                 [](const Alert& a, const Alert& b) { return a.date > b.date; });
                assign(std::move(merged));
            },
            Qt::QueuedConnection);
    });
}

void AlertCenter::clear() {
    // Counted before the deletion is posted: a load already under way drops its rows, and one
    // asked later runs behind the deletion.
    ++clears_;
    recorded_.clear();
    assign({});
    post_([history = history_] { history->clearAlerts(); });
}

} // namespace quillmere

#include "moc_AlertCenter.cpp"
