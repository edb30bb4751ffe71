#!/usr/bin/env bash
# Counts what one start, one session and one quit of the meter cost the settings
# file: opens of Kronodex.ini, renames onto it, and fsyncs (all files), and times
# the start (to the LOGON entry) and the quit (from `kronodex quit` to the end).
# The session needs no signs (no carrier test, no trigger window, no address), so
# it is logged on at once. Both processes, the meter and `kronodex quit`, run
# with the counting library tools/iowatch preloaded; their figures are added.
# Usage: bench/settingsio/settings_io.sh [build/bin/kronodex] [rounds, default 5]
set -euo pipefail
binary=$(realpath "${1:-build/bin/kronodex}")
rounds=${2:-5}
watch=$(realpath "${IOWATCH:-$(dirname "$0")/../../build/bin/kx_iowatch.so}")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

month=$(( $(date -u +%-m) - 1 ))
day=$(date -u +%-d)
year=$(date -u +%Y)
now_ms() { date +%s%3N; }
figure() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }

run() {  # directory, report file, arguments...
  local dir=$1 report=$2
  shift 2
  cd "$dir" && exec env -i PATH=/usr/bin:/bin HOME="$dir" XDG_CONFIG_HOME="$dir/config" \
    XDG_RUNTIME_DIR="$dir/runtime" TZ=UTC QT_QPA_PLATFORM=offscreen \
    LD_PRELOAD="$watch" IOWATCH_REPORT="$report" "$binary" "$@" >/dev/null 2>&1
}

printf '%-6s %6s %8s %6s %9s %9s\n' round opens renames syncs start_ms quit_ms
for round in $(seq 1 "$rounds"); do
  dir="$work/$round"
  mkdir -p "$dir/config/kronodex" "$dir/runtime"
  chmod 700 "$dir/runtime"
  printf '[Service]\niMonthIndex=%s\niDayOfMonth=%s\niYear=%s\niDaysInMonth=31\n[Comm Port]\nnComPort=1\nDevice1=%s\nDevice2=%s\nDevice3=%s\nDevice4=%s\n[Status]\nCarrierDetect=0\nTrigger=<None>\nSeekAddress=0\n' \
    "$month" "$day" "$year" "$dir/no1" "$dir/no2" "$dir/no3" "$dir/no4" \
    > "$dir/config/kronodex/Kronodex.ini"
  start=$(now_ms)
  (run "$dir" "$dir/meter.txt") &
  pid=$!
  until grep -q LOGON "$dir/Kronodex.DAT" 2>/dev/null; do sleep 0.005; done
  started=$(( $(now_ms) - start ))
  sleep 1
  quit=$(now_ms)
  (run "$dir" "$dir/quit.txt" quit)
  wait "$pid"
  quitted=$(( $(now_ms) - quit ))
  opens=$(( $(figure opens "$dir/meter.txt") + $(figure opens "$dir/quit.txt") ))
  renames=$(( $(figure renames "$dir/meter.txt") + $(figure renames "$dir/quit.txt") ))
  syncs=$(( $(figure syncs "$dir/meter.txt") + $(figure syncs "$dir/quit.txt") ))
  printf '%-6s %6s %8s %6s %9s %9s\n' "$round" "$opens" "$renames" "$syncs" "$started" "$quitted"
done
