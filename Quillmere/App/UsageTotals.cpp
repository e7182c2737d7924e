#include "App/UsageTotals.h"

#include <QMetaObject>

namespace quillmere {

UsageTotals::UsageTotals(std::shared_ptr<HistoryStore> history, WorkerPost post, AppClocks clocks, QObject* parent)
    : QObject(parent), history_(std::move(history)), post_(std::move(post)), clocks_(std::move(clocks)) {}

void UsageTotals::addLaunch(const SystemSnapshot& s) {
    if (!(s.interval > 0)) return;
    const Totals before = launch_;
    launch_.diskRead += s.interval * s.disk.readBytesPerSec;
    launch_.diskWrite += s.interval * s.disk.writeBytesPerSec;
    launch_.netIn += s.interval * s.network.inRate;
    launch_.netOut += s.interval * s.network.outRate;
    if (launch_ != before) emit launchTotalsChanged();
}

void UsageTotals::refresh() {
    lastRequest_ = clocks_.monotonic();
    const uint64_t sequence = ++requested_;
    post_([this, history = history_, wall = clocks_.wall, sequence] {
        DailyUsage usage = DailyUsage::read(*history, wall());
        QMetaObject::invokeMethod(
            this,
            [this, sequence, usage = std::move(usage)] {
                if (sequence <= answered_) return;
                answered_ = sequence;
                if (usage == daily_) return;
                daily_ = usage;
                emit dailyChanged();
            },
            Qt::QueuedConnection);
    });
}

void UsageTotals::refreshIfDue() {
    if (lastRequest_ && !(clocks_.monotonic() - *lastRequest_ > kRefreshPeriod)) return;
    refresh();
}

} // namespace quillmere

#include "moc_UsageTotals.cpp"
