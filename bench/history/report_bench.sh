#!/usr/bin/env bash
# Whole-process time and peak resident size of `kronodex report` over a log of
# 2.28 million sessions (about 220 MB), as the meter writes it, with a period
# and twelve earlier ones full of sessions and the daily free quota in force.
#     bench/history/report_bench.sh [BUILD_DIR] [RUNS]
# Prints each run's wall seconds and peak resident size (GNU time), then the medians.
set -euo pipefail
build=${1:-build}
runs=${2:-7}
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/config/kronodex"
TZ=UTC "$bin"/history_makelog "$work/Kronodex.DAT" 2280000 >/dev/null
printf '[Service]\r\niYear=2025\r\niMonthIndex=3\r\niDayOfMonth=1\r\niHourPerMonth=50\r\nFromHour=23\r\nToHour=7\r\nDailyMinute=30\r\n[Status]\r\nFreeTime=1\r\nFromTo=1\r\nDaily=1\r\n' \
  >"$work/config/kronodex/Kronodex.ini"
echo "log: $(stat -c %s "$work/Kronodex.DAT") bytes"

run() {
  XDG_CONFIG_HOME=$work/config TZ=UTC /usr/bin/time -f '%e %M' -o "$work/time" \
    "$bin"/kronodex report --log "$work/Kronodex.DAT" >/dev/null
  cat "$work/time"
}
run >/dev/null  # the log into the page cache
for _ in $(seq "$runs"); do run; done | tee "$work/runs"
sort -n -k1 "$work/runs" | awk '{ t[NR] = $1 } END { printf "median wall %.2f s\n", t[int((NR + 1) / 2)] }'
sort -n -k2 "$work/runs" | awk '{ m[NR] = $2 } END { printf "median peak %.1f MiB\n", m[int((NR + 1) / 2)] / 1024 }'
