#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <QObject>

#include "App/WorkerPost.h"

class QTimer;

namespace quillmere {

// The desktop's running applications (entry path → first pid), scanned on the worker every 5 s. A launch or a quit changes the map; only a changed map is handed on. Main thread only.
class RunningApps final : public QObject {
    Q_OBJECT
public:
    using Map = std::map<std::string, int32_t>;
    using Scan = std::function<Map()>; // runs on the worker
    static constexpr int kPeriodMs = 5000;

    RunningApps(Scan scan, WorkerPost post, std::function<void(const Map&)> push, QObject* parent = nullptr);

    // Scans now and then every period; a second call does nothing.
    void start();
    // One scan now (unless one is running).
    void rescan();
    const Map& apps() const { return apps_; }

signals:
    void changed();

private:
    Scan scan_;
    WorkerPost post_;
    std::function<void(const Map&)> push_;
    QTimer* timer_ = nullptr;
    Map apps_;
    bool scanning_ = false;
    bool pushed_ = false; // the first scan is handed on even when it finds nothing
};

} // namespace quillmere
