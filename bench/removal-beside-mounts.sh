#!/usr/bin/env bash
# Times Move to Trash of 10,000 local files (RemovalBench's BM_TrashEachFile/10000) with nothing
# else mounted, beside a healthy sshfs share, beside it and 500 more tmpfs mounts, and beside the
# 500 alone: in a mount namespace of its own, the share served by an sshd on 127.0.0.1, mounts
# added between the steps (mounting 500 is slow on a busy machine, so it is done once); with and
# without the share by turns, the 500 alone and beside it each a step of its own. The benches
# given (builds to compare) run by turns, ROUNDS times each at every step; prints each run's
# removal time (ms of clock) and the medians. Run as root. Not run by CI.
# Usage: bench/removal-beside-mounts.sh ROUNDS BENCH [BENCH...]
set -euo pipefail

[ "$(id -u)" = 0 ] || { echo "run as root: it mounts in a namespace of its own" >&2; exit 1; }
for bench in "${@:2}"; do [ -x "$bench" ] || { echo "missing $bench" >&2; exit 1; }; done

exec unshare -m --propagation private bash -euo pipefail "$(dirname "$0")/removal-beside-mounts.inner" "$@"
