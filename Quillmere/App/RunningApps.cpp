#include "App/RunningApps.h"

#include <QFuture>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace quillmere {

RunningApps::RunningApps(Scan scan, std::function<void(const Map&)> push, QObject* parent)
    : QObject(parent), scan_(std::move(scan)), push_(std::move(push)) {}

void RunningApps::start() {
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setInterval(kPeriodMs);
    connect(timer_, &QTimer::timeout, this, &RunningApps::rescan);
    timer_->start();
    rescan();
}

void RunningApps::rescan() {
    if (scanning_) return;
    scanning_ = true;
    QtConcurrent::run(scan_).then(this, [this](Map apps) {
        scanning_ = false;
        if (pushed_ && apps == apps_) return;
        pushed_ = true;
        apps_ = std::move(apps);
        push_(apps_);
        emit changed();
    });
}

} // namespace quillmere
