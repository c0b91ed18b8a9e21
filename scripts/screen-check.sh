#!/usr/bin/env bash
# Runs the screen check over its whole matrix (every route, state, theme,
# language and size; the test command runs a pairwise share of it) and
# writes every picture and a page of them to a folder.
#
#   scripts/screen-check.sh [--out DIR] [--jobs N] [--filter GLOB] [--pairwise]
#
# DIR defaults to build/screen-check; open DIR/index.html in a browser.
# GLOB narrows the cases by name (for example '*settings_mfa*' or '*_ar_*').
# --pairwise runs only the test command's share.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/screen-check
jobs=4
filter='*'
all=1
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --pairwise) all=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

cmake --preset asan >/dev/null
ninja -C build/asan -j5 main_tests velquin-fake-service

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
binary=$PWD/build/asan/bin/main_tests
supp=$PWD/tools/testing/lsan.supp

# Each share runs in a private session of its own, as ctest runs a shard.
pids=()
for ((i = 0; i < jobs; i++)); do
  tools/testing/private_session.sh env QT_QPA_PLATFORM=offscreen VELQUIN_SOURCE_DIR="$PWD" \
    VELQUIN_SCREEN_CHECK_ALL=$all VELQUIN_SCREEN_CHECK_DIR="$out" \
    GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$i" \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS="suppressions=$supp:print_suppressions=0" \
    "$binary" --gtest_filter="Routes/ScreenCheck.WhatTheUserGets/$filter" >"$out/share$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done

# The page: one row per case with its findings under its pictures.
escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g'; }
{
  echo '<!doctype html><meta charset="utf-8"><title>Screen check</title>'
  echo '<style>body{font:14px sans-serif;margin:16px}section{margin:0 0 32px}img{width:480px;border:1px solid #888;margin:4px}'
  echo 'h2{font-size:15px;margin:8px 0}li.known{color:#777}li{color:#a00}</style>'
  echo "<h1>Screen check</h1><p>$(wc -l <"$out/cases.tsv" 2>/dev/null || echo 0) cases; findings in red, known faults in grey.</p>"
  sort "$out/cases.tsv" 2>/dev/null | while IFS=$'\t' read -r route state theme language size pictures findings; do
    echo "<section><h2>$(printf %s "$route · $state · $theme · $language · $size" | escape)</h2>"
    for p in $pictures; do echo "<a href=\"$p\"><img src=\"$p\" loading=\"lazy\"></a>"; done
    if [ -n "$findings" ]; then
      echo '<ul>'
      printf %s "$findings" | sed 's/ ¶ /\n/g' | escape | while read -r line; do
        case "$line" in
          "(known)"*) echo "<li class=\"known\">$line</li>" ;;
          *) echo "<li>$line</li>" ;;
        esac
      done
      echo '</ul>'
    fi
    echo '</section>'
  done
} >"$out/index.html"

grep -h -E '^\[ +(OK|FAILED) +\] Routes' "$out"/share*.log | sed -E 's/, where GetParam.*//' >"$out/results.txt" || true
echo "$(grep -c OK "$out/results.txt" || true) passed, $(grep -c FAILED "$out/results.txt" || true) failed"
echo "pictures and their page: $out/index.html"
exit $failed
