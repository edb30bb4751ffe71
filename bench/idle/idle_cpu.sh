#!/usr/bin/env bash
# Measures the CPU time the meter spends while it waits for a connection, and
# scales it to an hour. Two waits are timed:
#   carrier: the carrier line is tested every second and stays absent;
#   trigger: no carrier test, the dialer's window is searched for every second
#            on a private X server (the dearest idle path).
# Usage: bench/idle/idle_cpu.sh [build/bin/kronodex] [seconds per wait, default 60]
set -euo pipefail
binary=$(realpath "${1:-build/bin/kronodex}")
seconds=${2:-60}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

cpu_ns() {
  local total=0 f
  for f in /proc/"$1"/task/*/schedstat; do
    total=$((total + $(cut -d' ' -f1 "$f")))
  done
  echo "$total"
}
month=$(( $(date -u +%-m) - 1 ))
day=$(date -u +%-d)
year=$(date -u +%Y)

measure() {  # name, extra [Status] keys, extra environment
  local name=$1 status=$2 env=$3 dir="$work/$1"
  mkdir -p "$dir/config/kronodex" "$dir/runtime"
  chmod 700 "$dir/runtime"
  printf '[Service]\niMonthIndex=%s\niDayOfMonth=%s\niYear=%s\n[Comm Port]\nnComPort=1\nDevice1=%s\n[Status]\n%b' \
    "$month" "$day" "$year" "$dir/no-such-tty" "$status" > "$dir/config/kronodex/Kronodex.ini"
  (cd "$dir" && exec env -i PATH=/usr/bin:/bin HOME="$dir" XDG_CONFIG_HOME="$dir/config" \
     XDG_RUNTIME_DIR="$dir/runtime" TZ=UTC QT_QPA_PLATFORM=offscreen $env "$binary" \
     >/dev/null 2>&1) &
  local pid=$!
  sleep 3  # start-up is not part of the wait
  local start end
  # schedstat's first field: nanoseconds on a CPU, all threads of the process.
  start=$(cpu_ns "$pid")
  sleep "$seconds"
  end=$(cpu_ns "$pid")
  kill -TERM "$pid"; wait "$pid" || true
  awk -v t=$((end - start)) -v s="$seconds" -v n="$name" \
    'BEGIN { printf "%-8s %7.4f s CPU in %d s  ->  %6.3f s CPU per idle hour (%.4f%% of a core)\n", n, t / 1e9, s, t / 1e9 * 3600 / s, t / 1e7 / s }'
}

measure carrier 'CarrierDetect=1\nTrigger=Dialer\n' ""
if command -v Xvfb >/dev/null; then
  Xvfb :87 -nolisten tcp >/dev/null 2>&1 &
  sleep 1
  measure trigger 'CarrierDetect=0\nSeekAddress=0\nTrigger=Dialer\nTrigger2=Other dialer\n' "DISPLAY=:87"
fi
