// The body of the container engine's answer to GET /containers/json?all=1.
#include <string>

#include "Collectors/ContainerEngineCollector.h"
#include "FuzzSupport.h"

using namespace quillmere;

// Takes the input as the answer's body, beside a fixed socket path, and checks the status built
// from it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(fuzz::text(data, size));
    const auto status = ContainerEngineCollector::containerList("/run/docker.sock", body);
    // Fails both ways: reachable with an error, and unreachable without one.
    fuzz::check(status.reachable == !status.error.has_value(), "reachable exactly when there is no error");
    for (const auto& c : status.containers) fuzz::check(!c.name.empty(), "a container has a name");
    return 0;
}
