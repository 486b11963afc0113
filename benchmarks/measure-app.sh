#!/usr/bin/env bash
# Measures the running application on the test session's Xorg: time from launch to the first
# table on screen, hot key to table, resident memory, and idle wake-ups per minute.
# Run it as: scripts/with-test-session benchmarks/measure-app.sh [IDLE_SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TENEBRIX_BUILD_DIR:-$root/build}
bin=$build/bin
probe=$build/benchmarks/tenebrix-app-probe
idle_seconds=${1:-60}
[ -n "${DISPLAY:-}" ] || { echo "measure-app: no DISPLAY; run it under scripts/with-test-session" >&2; exit 1; }
for program in "$bin/tenebrix-pro" "$bin/tenebrixctl" "$probe"; do
  [ -x "$program" ] || { echo "measure-app: $program is not built" >&2; exit 1; }
done

. "$root/benchmarks/lib/app-session.sh"
bench_make_home
home=$bench_home
app_pid=
cleanup() {
  bench_stop "$app_pid"
  rm -rf "$home"
}
trap cleanup EXIT

# An effect that inverts and dims, remembered as on for every display; the dim-darker hot key on
# command-option-D; profiles off so that only tables are measured.
bench_write_settings 6F1C2A10-0000-4000-8000-00000000BE4C \
  '<key>InvertScreen</key><true/> <key>Dim</key><true/> <key>DimLevel</key><real>-0.2</real>' \
  '<key>ApplyToColorProfile</key><false/>
  <key>TXDimDarkerHotKeyCode</key><integer>2</integer>
  <key>TXDimDarkerHotKeyModififers</key><integer>1572864</integer>'

"$bin/tenebrixctl" reset >/dev/null
# The probe starts the application and polls the first display's ramp until the effect shows.
read -r app_pid launch_ms < <("$probe" launch "$home/app.log" "$bin/tenebrix-pro") ||
  { echo "measure-app: the effect did not appear" >&2; cat "$home/app.log" >&2; exit 1; }

sleep 3
hotkey_ms=$("$probe" hotkey Super_L Alt_L d) || { echo "measure-app: the hot key changed nothing" >&2; exit 1; }

sleep 5
bench_count_wakeups "$app_pid" "$idle_seconds"
wakeups=$bench_wakeups per_thread=$bench_wakeups_by_thread
rss="$(bench_rss_kib "$app_pid") kB"

echo "launch to first table:      ${launch_ms} ms (fork to the ramp changing, polled every 0.2 ms)"
echo "hot key to table:           ${hotkey_ms} ms (XTest key sent to the ramp changing)"
echo "idle wake-ups/min:          ${wakeups} (context switches of all threads, over ${idle_seconds} s: ${per_thread})"
echo "resident memory:            ${rss}"
