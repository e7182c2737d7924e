#include "App/UsageTotals.h"

#include <QMetaObject>

#include "History/MinuteAccumulator.h"

namespace quillmere {

UsageTotals::UsageTotals(std::shared_ptr<HistoryStore> history, WorkerPost post, AppClocks clocks, QObject* parent)
    : QObject(parent), history_(std::move(history)), post_(std::move(post)), clocks_(std::move(clocks)) {}

namespace {

void addBytes(Totals& sum, const Totals& more) {
    sum.diskRead += more.diskRead;
    sum.diskWrite += more.diskWrite;
    sum.netIn += more.netIn;
    sum.netOut += more.netOut;
}

} // namespace

void UsageTotals::add(const SystemSnapshot& s) {
    if (!(s.interval > 0)) return;
    addToday(s);
    const Totals before = launch_;
    launch_.diskRead += s.interval * s.disk.readBytesPerSec;
    launch_.diskWrite += s.interval * s.disk.writeBytesPerSec;
    launch_.netIn += s.interval * s.network.inRate;
    launch_.netOut += s.interval * s.network.outRate;
    if (launch_ != before) emit launchTotalsChanged();
}

void UsageTotals::addToday(const SystemSnapshot& s) {
    const Date day = startOfLocalDay(s.timestamp);
    if (day < daily_.todayStart) return; // a snapshot of a day that has ended
    if (day > daily_.todayStart) {
        // Midnight passed: what the history said was yesterday's.
        daily_.todayStart = day;
        daily_.todayThrough.reset();
        historyToday_ = {};
        unanswered_.clear();
    }
    if (daily_.todayThrough && s.monotonic <= *daily_.todayThrough) return;
    const Totals bytes = MinuteAccumulator::bytesOf(s);
    if (bytes == Totals{}) return;
    // Only a history that stops answering lets the list grow; then the older half becomes one
    // entry, which an answer covering its newest snapshot takes as covered whole.
    if (unanswered_.size() >= kMaxUnanswered) {
        const size_t half = unanswered_.size() / 2;
        auto merged = unanswered_[half - 1];
        for (size_t i = 0; i + 1 < half; ++i) addBytes(merged.second, unanswered_[i].second);
        unanswered_.erase(unanswered_.begin(), unanswered_.begin() + static_cast<std::ptrdiff_t>(half));
        unanswered_.push_front(merged);
    }
    unanswered_.emplace_back(s.monotonic, bytes);
    sumToday();
}

void UsageTotals::sumToday() {
    Totals today = historyToday_;
    for (const auto& [at, bytes] : unanswered_) addBytes(today, bytes);
    daily_.today = today;
}

void UsageTotals::take(DailyUsage usage) {
    if (usage.todayStart < daily_.todayStart) return; // asked before midnight: a day that has ended
    if (usage.todayStart > daily_.todayStart) unanswered_.clear();
    historyToday_ = usage.today;
    // What the answer holds is no longer waiting; without a database it holds nothing.
    if (usage.todayThrough)
        while (!unanswered_.empty() && unanswered_.front().first <= *usage.todayThrough) unanswered_.pop_front();
    const DailyUsage before = daily_;
    daily_ = std::move(usage);
    sumToday();
    if (daily_ != before) emit dailyChanged();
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
                take(std::move(usage));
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
