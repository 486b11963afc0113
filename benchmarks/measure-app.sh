#!/usr/bin/env bash
# Measures the running application on the test session's Xorg: time from launch to the first
# table on screen, hot key to table, resident memory, and idle wake-ups per minute.
# Run it as: scripts/with-test-session benchmarks/measure-app.sh [IDLE_SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TENEBRIX_BUILD_DIR:-$root/build}/bin
idle_seconds=${1:-60}
[ -n "${DISPLAY:-}" ] || { echo "measure-app: no DISPLAY; run it under scripts/with-test-session" >&2; exit 1; }
for program in tenebrix-pro tenebrixctl; do
  [ -x "$bin/$program" ] || { echo "measure-app: $bin/$program is not built" >&2; exit 1; }
done

home=$(mktemp -d /tmp/tenebrix-measure.XXXXXX)
app_pid=
cleanup() {
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
    kill -TERM "$app_pid"; wait "$app_pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data
export QT_QPA_PLATFORM=xcb TENEBRIX_DISPLAY_SERVER=x11
mkdir -p "$XDG_CONFIG_HOME/tenebrix" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

now_ms() { date +%s%3N; }
# Entry 0 of the red channel of the first display, as shown now.
display=$("$bin/tenebrixctl" displays --format json | sed -n 's/.*"id": *\([0-9]*\).*/\1/p' | head -n1)
red0() { "$bin/tenebrixctl" gamma --display "$display" --format json | sed -n 's/.*"red":\[\([^,]*\),.*/\1/p'; }
wait_until() {  # wait_until AWK-CONDITION-ON-x TIMEOUT-SECONDS
  local deadline=$(( $(now_ms) + $2 * 1000 ))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    if awk -v x="$(red0)" "BEGIN { exit !($1) }"; then return 0; fi
  done
  return 1
}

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
start=$(now_ms)
"$bin/tenebrix-pro" >"$home/app.log" 2>&1 &
app_pid=$!
wait_until 'x > 0.5' 20 || { echo "measure-app: the effect did not appear" >&2; cat "$home/app.log" >&2; exit 1; }
launch_ms=$(( $(now_ms) - start ))

sleep 3
before=$(red0)
start=$(now_ms)
xdotool key super+alt+d
wait_until "x < $before - 0.01" 10 || { echo "measure-app: the hot key changed nothing" >&2; exit 1; }
hotkey_ms=$(( $(now_ms) - start ))

sleep 5
# Every thread's voluntary and involuntary switches: each one is a wake-up of that thread.
switches() { cat /proc/"$app_pid"/task/*/status 2>/dev/null | awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }'; }
first=$(switches)
sleep "$idle_seconds"
last=$(switches)
wakeups=$(( (last - first) * 60 / idle_seconds ))
rss=$(awk '/^VmRSS/ { print $2 " " $3 }' "/proc/$app_pid/status")

echo "launch to first table:      ${launch_ms} ms (polled through tenebrixctl gamma, a few ms each)"
echo "hot key to table:           ${hotkey_ms} ms (xdotool key, polled the same way)"
echo "idle context switches/min:  ${wakeups} (context switches of all threads, over ${idle_seconds} s)"
echo "resident memory:            ${rss}"
