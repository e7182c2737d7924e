/*
 * Raises the soft limit on open descriptors to the hard one and reports the soft limit, giving an
 * unlimited value, or one too big for size_t, as the largest size_t.
 */
#include "Platform/Linux/DescriptorLimit.h"

#include <limits>

#include <sys/resource.h>

namespace quillmere::DescriptorLimit {

void raiseToHard() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

size_t soft() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > std::numeric_limits<size_t>::max())
        return std::numeric_limits<size_t>::max();
    return static_cast<size_t>(limit.rlim_cur);
}

} // namespace quillmere::DescriptorLimit
