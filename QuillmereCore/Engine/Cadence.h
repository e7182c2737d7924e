#pragma once

#include <map>
#include <string>

namespace quillmere {

// When each slower reading last ran, on the monotonic clock; a missing key means never.
class Cadence {
public:
    // True (and the key stamped with now) when at least period − 0.05 s have passed since the
    // key last ran. The stamp is set whatever the reading then yields, so a failing reading
    // keeps its period instead of running on every tick.
    bool due(const std::string& key, double period, double now);
    void set(const std::string& key, double time) { lastRun_[key] = time; }
    double last(const std::string& key) const;

private:
    std::map<std::string, double> lastRun_;
};

} // namespace quillmere
