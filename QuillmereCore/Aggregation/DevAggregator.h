#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Aggregation/ProcessActivity.h"
#include "Models/AIWorkload.h"
#include "Models/ApplicationSnapshot.h"
#include "Models/DevServer.h"
#include "Models/ListeningPort.h"
#include "Models/ProcessSnapshot.h"
#include "Models/ProjectSnapshot.h"
#include "Utilities/Time.h"

// The developer views of a tick: development servers with their idle verdict, projects and
// local AI workloads, built from the full process list and the listening ports. No state.
namespace quillmere::Aggregator {

using ActivityOf = std::function<ProcessActivity(int32_t pid)>;
using ProjectNameOf = std::function<std::string(const std::string& projectKey)>;

// A server this much younger than its idle threshold is never idle; one whose lifetime average
// is below this share of a core is idle after two quiet minutes once it is old enough.
inline constexpr double kBarelyUsedCPU = 0.002;
inline constexpr double kBarelyUsedQuiet = 120;

// Development processes serving on a loopback or wildcard TCP port: idle ones first, then the
// longest running. `now` is the wall clock the uptimes are measured to.
std::vector<DevServer> devServers(const std::vector<ProcessSnapshot>& processes, const std::vector<ListeningPort>& ports,
                                  double idleThreshold, const ActivityOf& activity,
                                  const std::unordered_map<int32_t, double>& lifetimeCPU, Date now = Clock::now());

// Processes grouped by project key, the largest memory first.
std::vector<ProjectSnapshot> projects(const std::vector<ProcessSnapshot>& processes,
                                      const std::vector<ListeningPort>& ports, const std::vector<DevServer>& servers,
                                      const ProjectNameOf& name);

// Processes running a local AI runtime with the models their server reports, largest memory first.
std::vector<AIWorkload> aiWorkloads(const std::vector<ProcessSnapshot>& processes,
                                    const std::vector<ApplicationSnapshot>& apps,
                                    const std::vector<ListeningPort>& ports,
                                    const AIModelMap& models, Date now = Clock::now());

} // namespace quillmere::Aggregator
