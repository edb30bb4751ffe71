#!/usr/bin/env bash
# Times the real `kronodex` from its start to its readout mapped on a private Xvfb,
# with a real settings file, against a bare Qt window, the two in turn, each run
# as a whole process timed by bench_startup_waiter (start to MapNotify; the
# program is then ended and its close is not timed).
# Usage: bench/startup/startup.sh [build] [runs, default 40]
# Prints the medians, the ratio of the medians and the median of the pairwise ratios.
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-40}
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/config/kronodex" "$work/runtime" "$work/state"
chmod 700 "$work/runtime"
# A billing period that began today and a known modem on a port that is not there:
# the start shows no notice, searches no modem and opens the readout.
printf '[Service]\niMonthIndex=%s\niDayOfMonth=%s\niYear=%s\niDaysInMonth=31\n[Comm Port]\nnComPort=1\nDevice1=%s\nDevice2=%s\nDevice3=%s\nDevice4=%s\n' \
  "$(( $(date +%-m) - 1 ))" "$(date +%-d)" "$(date +%Y)" \
  "$work/no-tty1" "$work/no-tty2" "$work/no-tty3" "$work/no-tty4" \
  > "$work/config/kronodex/Kronodex.ini"
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
  XDG_STATE_HOME="$work/state" TZ=UTC QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
# The server writes its display number and a newline once it takes clients.
for _ in $(seq 400); do [ "$(tail -c1 "$work/display" 2>/dev/null | od -An -c | tr -d " ")" = "\\n" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
cd "$work"
waiter="$build/bin/bench_startup_waiter"
meter="$build/bin/kronodex" bare="$build/bin/bench_startup_bare"
"$waiter" "$meter" >/dev/null && "$waiter" "$bare" >/dev/null  # warm the caches
m=() b=() r=()
for ((i = 0; i < runs; i++)); do
  mi=$("$waiter" "$meter") bi=$("$waiter" "$bare")
  m+=("$mi") b+=("$bi") r+=("$(awk -v m="$mi" -v b="$bi" 'BEGIN { print m / b }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
awk -v m="$(median "${m[@]}")" -v b="$(median "${b[@]}")" -v r="$(median "${r[@]}")" -v n="$runs" \
  'BEGIN { printf "kronodex %.1f ms, bare window %.1f ms to the map (medians of %d): %.2f times; pairwise median %.2f\n", m, b, n, m / b, r }'
