#include "Engine/Cadence.h"

namespace quillmere {

bool Cadence::due(const std::string& key, double period, double now) {
    auto it = lastRun_.find(key);
    // 0 stands for never, so the first test of every key is true.
    const double last = it == lastRun_.end() ? 0 : it->second;
    if (last == 0 || now - last >= period - 0.05) {
        lastRun_[key] = now;
        return true;
    }
    return false;
}

double Cadence::last(const std::string& key) const {
    auto it = lastRun_.find(key);
    return it == lastRun_.end() ? 0 : it->second;
}

} // namespace quillmere
