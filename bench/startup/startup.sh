#!/usr/bin/env bash
# Times the meter's start-up to a visible readout against a bare Qt window, as
# whole processes, alternating the two, on Qt's offscreen platform (or on the
# X server DISPLAY names when QT_QPA_PLATFORM=xcb is given).
# Usage: bench/startup/startup.sh [build] [runs, default 40]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config/kronodex" "$work/runtime"
chmod 700 "$work/runtime"
printf '[Service]\niMonthIndex=%s\niDayOfMonth=%s\niYear=%s\n[Comm Port]\nnComPort=1\nDevice1=%s\n' \
  "$(( $(date -u +%-m) - 1 ))" "$(date -u +%-d)" "$(date -u +%Y)" "$work/no-such-tty" \
  > "$work/config/kronodex/Kronodex.ini"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" TZ=UTC
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "$work"
ms() {  # one run's wall time in milliseconds
  local start end
  start=$(date +%s%N)
  "$1" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}
meter=() bare=()
"$build/bin/bench_startup_meter" >/dev/null 2>&1 || true  # warm the caches
"$build/bin/bench_startup_bare" >/dev/null 2>&1 || true
for ((i = 0; i < runs; i++)); do
  meter+=("$(ms "$build/bin/bench_startup_meter")")
  bare+=("$(ms "$build/bin/bench_startup_bare")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
m=$(median "${meter[@]}") b=$(median "${bare[@]}")
awk -v m="$m" -v b="$b" 'BEGIN { printf "meter %d ms, bare window %d ms (medians): %.2f times\n", m, b, m / b }'
