#!/usr/bin/env bash
# The call benchmarks of the release build: set-up of an AI call and of a
# phone call, release of a negotiated and of a refused call, the first sound
# of an answered call (the first one of a process among them, each in a fresh
# process), the one-way delay of tone bursts each way, each with its median
# and worst, the gaps in what the client plays at 5 % and 20 % loss, and the
# descriptors and threads of a process before and after 100 calls. They run in
# a network namespace of their own with a veth pair (libnice gathers nothing
# on the loopback interface), so they need root.
#   scripts/calling-bench.sh [benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" != 0 ]; then
    echo "calling benchmarks: root is needed for the network namespace" >&2
    exit 1
fi
cmake --preset dev -DCMAKE_BUILD_TYPE=RelWithDebInfo -B build/bench >/dev/null
cmake --build build/bench --target calling_media_benchmarks
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec unshare -n sh -c 'ip link set lo up && ip link add v0 type veth peer name v1 &&
    ip addr add 192.0.2.1/24 dev v0 && ip link set v0 up && ip link set v1 up && exec "$0" "$@"' \
    build/bench/bin/calling_media_benchmarks "$@"
