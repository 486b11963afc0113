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

home=$(mktemp -d /tmp/tenebrix-measure.XXXXXX)
app_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -TERM "$app_pid"
    # Started by the probe, so not our child: wait for it to give the displays back.
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data
export QT_QPA_PLATFORM=xcb TENEBRIX_DISPLAY_SERVER=x11
mkdir -p "$XDG_CONFIG_HOME/tenebrix" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

# An effect that inverts and dims, remembered as on for every display; the dim-darker hot key on
# command-option-D; profiles off so that only tables are measured.
cat >"$XDG_CONFIG_HOME/tenebrix/org.tenebrix.Tenebrix.Pro.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>ApplyToColorProfile</key><false/>
  <key>EffectActive</key><true/>
  <key>TXDimDarkerHotKeyCode</key><integer>2</integer>
  <key>TXDimDarkerHotKeyModififers</key><integer>1572864</integer>
  <key>TXEffectGroups</key>
  <array><dict>
    <key>TXEffectName</key><string>Measured</string>
    <key>TXEffectIdentifier</key><string>6F1C2A10-0000-4000-8000-00000000BE4C</string>
    <key>InvertScreen</key><true/>
    <key>Dim</key><true/>
    <key>DimLevel</key><real>-0.2</real>
    <key>TXManualTransitionDuration</key><real>0</real>
  </dict></array>
  <key>ScreenState</key>
  <dict><key>AllScreens</key><dict>
    <key>GroupIdentifier</key><string>6F1C2A10-0000-4000-8000-00000000BE4C</string>
    <key>Active</key><true/>
    <key>Date</key><date>$(date -u -d '-1 minute' +%Y-%m-%dT%H:%M:%SZ)</date>
  </dict></dict>
</dict>
</plist>
PLIST

"$bin/tenebrixctl" reset >/dev/null
# The probe starts the application and polls the first display's ramp until the effect shows.
read -r app_pid launch_ms < <("$probe" launch "$home/app.log" "$bin/tenebrix-pro") ||
  { echo "measure-app: the effect did not appear" >&2; cat "$home/app.log" >&2; exit 1; }

sleep 3
hotkey_ms=$("$probe" hotkey Super_L Alt_L d) || { echo "measure-app: the hot key changed nothing" >&2; exit 1; }

sleep 5
# Wake-ups: voluntary and involuntary switches of every thread, counted per thread so that a
# thread ending between the two samples does not take its earlier switches with it.
switches() {
  for task in /proc/"$app_pid"/task/*; do
    awk -v tid="${task##*/}" -v name="$(cat "$task/comm" 2>/dev/null)" \
      '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print tid, n, name }' "$task/status" 2>/dev/null
  done
}
switches >"$home/first"
sleep "$idle_seconds"
switches >"$home/last"
wakeups=$(awk 'NR == FNR { before[$1] = $2; next } { total += $2 - before[$1] } END { print int(total * 60 / '"$idle_seconds"') }' \
  "$home/first" "$home/last")
per_thread=$(awk 'NR == FNR { before[$1] = $2; next } { printf "%s%s %d", sep, $3, $2 - before[$1]; sep = ", " }' \
  "$home/first" "$home/last")
rss=$(awk '/^VmRSS/ { print $2 " " $3 }' "/proc/$app_pid/status")

echo "launch to first table:      ${launch_ms} ms (fork to the ramp changing, polled every 0.2 ms)"
echo "hot key to table:           ${hotkey_ms} ms (XTest key sent to the ramp changing)"
echo "idle wake-ups/min:          ${wakeups} (context switches of all threads, over ${idle_seconds} s: ${per_thread})"
echo "resident memory:            ${rss}"
