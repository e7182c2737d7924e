/*
 * Scans on the worker at each timer tick and, on the main thread, passes the map on when it
 * differs from the last one.
 */
#include "App/RunningApps.h"

#include <QMetaObject>
#include <QTimer>

namespace quillmere {

RunningApps::RunningApps(Scan scan, WorkerPost post, std::function<void(const Map&)> push, QObject* parent)
    : QObject(parent), scan_(std::move(scan)), post_(std::move(post)), push_(std::move(push)) {}

void RunningApps::start() {
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(kPeriodMs);
    connect(timer_, &QTimer::timeout, this, &RunningApps::rescan);
    timer_->start();
    rescan();
}

void RunningApps::rescan() {
    // Cleared only when the result lands, so ticks during a slow scan are skipped, not queued.
    if (scanning_) return;
    scanning_ = true;
    post_([this, scan = scan_] {
        // scan() runs here on the worker, while the inner lambda is being built.
        QMetaObject::invokeMethod(
            this,
            [this, apps = scan()]() mutable {
                scanning_ = false;
                if (pushed_ && apps == apps_) return;
                pushed_ = true;
                apps_ = std::move(apps);
                push_(apps_);
                emit changed();
            },
            Qt::QueuedConnection);
    });
}

} // namespace quillmere

#include "moc_RunningApps.cpp"
