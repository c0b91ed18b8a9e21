#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a given time (seconds, default 180),
# one after another, starting from its corpus in tools/fuzz/corpus/<name>/.
# New inputs go to build/fuzz/corpus/<name>/; a crash leaves its input in
# build/fuzz/crashes/ and fails the script. With 0 seconds every target only
# replays its stored corpus, all targets at once (the test command does this).
#   scripts/fuzz.sh [seconds] [target...]      e.g. scripts/fuzz.sh 60 sse json
# The walk through the real program (tools/walk) runs instead with
#   scripts/fuzz.sh walk [seconds] [walk-seconds] [calls]
# for as long as asked (default 600 s), each walk (default 120 s of steps,
# then whatever of its calls is left; 50 calls by default, every kind in turn,
# with its memory judged for a trend) with a new seed from a start of its own;
# a seed that fails is kept as a case in tools/walk/walk_cases.json, which the
# test command walks again. It needs root for its network namespace, as the
# test command does.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = walk ]; then
  total=${2:-600}
  each=${3:-120}
  calls=${4:-50}
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j"${FUZZ_BUILD_JOBS:-5}" --target program_walk_tests Velquin velquin_automation
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$PWD/tools/testing/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  mkdir -p build/fuzz/walks
  starts=("" "velquin://app/profile?tab=1" "velquin://app/dashboard" "velquin://app/phone" "velquin://app/actions"
          "velquin://app/settings/security" "velquin://app/job/job-multi")
  end=$((SECONDS + total))
  failed=0
  while [ $SECONDS -lt $end ]; do
    seed=$(( (RANDOM << 15 | RANDOM) + 1 ))
    start=${starts[$((RANDOM % ${#starts[@]}))]}
    log=build/fuzz/walks/walk-$seed.log
    echo "== walk $seed from ${start:-the start} (${each}s)"
    # A veth pair on a TEST-NET address carries the walk's call.
    if unshare -n sh -c 'ip link set lo up && ip link add v0 type veth peer name v1 &&
           ip addr add 192.0.2.1/24 dev v0 && ip link set v0 up && ip link set v1 up &&
           exec "$@"' sh tools/testing/private_session.sh \
         env VELQUIN_SOURCE_DIR="$PWD" QT_QPA_PLATFORM=offscreen VELQUIN_WALK_SEED=$seed \
         GST_REGISTRY="$PWD/build/asan/gst-registry.bin" \
         VELQUIN_WALK_SECONDS=$each VELQUIN_WALK_START="$start" VELQUIN_WALK_CALLS=$calls \
         build/asan/bin/program_walk_tests --gtest_filter='*Impatient*' >"$log" 2>&1; then
      grep '^walk:' "$log" || true
      rm -f "$log"
    else
      failed=1
      grep '^walk:' "$log" || true
      echo "   failed; kept as a case (the walk's report: $log)"
      python3 - "$seed" "$start" "$each" "$log" "$calls" <<'PY'
import json, sys
seed, start, seconds, log, calls = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4], int(sys.argv[5])
why = next((l.strip() for l in open(log, errors="replace") if "Which is:" in l), "see " + log)
path = "tools/walk/walk_cases.json"
cases = json.load(open(path))
cases.append({"name": "found by scripts/fuzz.sh walk", "seed": seed, "start": start, "seconds": seconds,
              "calls": calls, "failure": why[:300]})
with open(path, "w") as f:
    json.dump(cases, f, indent=2, ensure_ascii=False)
    f.write("\n")
PY
    fi
  done
  exit $failed
fi
seconds=${1:-180}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # Every target with a corpus folder.
  targets=($(ls tools/fuzz/corpus))
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${FUZZ_BUILD_JOBS:-$(nproc)}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build/fuzz/crashes
if [ "$seconds" = 0 ]; then
  pids=()
  for name in "${targets[@]}"; do
    # -runs=0 runs every stored input once and stops.
    build/fuzz/bin/${name}_fuzz -runs=0 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build/fuzz/crashes/${name}- "tools/fuzz/corpus/$name" \
      >"build/fuzz/replay-$name.log" 2>&1 &
    pids+=("$!:$name")
  done
  failed=0
  for entry in "${pids[@]}"; do
    if ! wait "${entry%%:*}"; then
      echo "== ${entry#*:}: a stored input fails"; cat "build/fuzz/replay-${entry#*:}.log"; failed=1
    else
      echo "== ${entry#*:}: corpus replayed"
    fi
  done
  exit $failed
fi
for name in "${targets[@]}"; do
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  echo "== $name: ${seconds}s"
  # The corpus replays first: a stored reproducer keeps failing until mended.
  build/fuzz/bin/${name}_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix=build/fuzz/crashes/${name}- \
    "$work" "tools/fuzz/corpus/$name"
done
