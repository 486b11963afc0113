# Shared by the scripts that measure the running application on the test session's Xorg: a
# private home with one remembered effect, the wake-up count and the application's stop.
# Sourced, not run; expects $bin to name the build's bin folder.

# A fresh home for one measurement, so that no earlier run's settings or profiles count.
bench_make_home()
{
  bench_home=$(mktemp -d /tmp/tenebrix-measure.XXXXXX)
  export HOME=$bench_home XDG_CONFIG_HOME=$bench_home/config XDG_CACHE_HOME=$bench_home/cache
  export XDG_DATA_HOME=$bench_home/data
  export QT_QPA_PLATFORM=xcb TENEBRIX_DISPLAY_SERVER=x11
  mkdir -p "$XDG_CONFIG_HOME/tenebrix" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
  bench_settings=$XDG_CONFIG_HOME/tenebrix/org.tenebrix.Tenebrix.Pro.plist
}

# Writes settings with one effect, remembered as on for every display a minute ago.
# bench_write_settings IDENTIFIER EFFECT_KEYS [GLOBAL_KEYS]: the keys as plist XML.
bench_write_settings()
{
  cat >"$bench_settings" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>EffectActive</key><true/>
  ${3:-}
  <key>TXEffectGroups</key>
  <array><dict>
    <key>TXEffectName</key><string>Measured</string>
    <key>TXEffectIdentifier</key><string>$1</string>
    $2
    <key>TXManualTransitionDuration</key><real>0</real>
  </dict></array>
  <key>ScreenState</key>
  <dict><key>AllScreens</key><dict>
    <key>GroupIdentifier</key><string>$1</string>
    <key>Active</key><true/>
    <key>Date</key><date>$(date -u -d '-1 minute' +%Y-%m-%dT%H:%M:%SZ)</date>
  </dict></dict>
</dict>
</plist>
PLIST
}

# Voluntary and involuntary switches of every thread of PID as "TID COUNT NAME" lines, counted
# per thread so that a thread ending between two samples does not take its earlier switches along.
bench_switches()
{
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" -v name="$(cat "$task/comm" 2>/dev/null)" \
      '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print tid, n, name }' "$task/status" 2>/dev/null
  done
}

# bench_count_wakeups PID SECONDS: sets bench_wakeups (per minute, all threads) and
# bench_wakeups_by_thread ("name count, ...") over SECONDS of rest.
bench_count_wakeups()
{
  local first last
  first=$(mktemp) last=$(mktemp)
  bench_switches "$1" >"$first"
  sleep "$2"
  bench_switches "$1" >"$last"
  bench_wakeups=$(awk -v seconds="$2" 'NR == FNR { before[$1] = $2; next } { total += $2 - before[$1] }
    END { printf "%d", total * 60 / seconds + 0.5 }' "$first" "$last")
  bench_wakeups_by_thread=$(awk 'NR == FNR { before[$1] = $2; next }
    { printf "%s%s %d", sep, $3, $2 - before[$1]; sep = ", " }' "$first" "$last")
  rm -f "$first" "$last"
}

# Resident memory of PID in KiB.
bench_rss_kib()
{
  awk '/^VmRSS/ { print $2 }' "/proc/$1/status"
}

# Ends PID with SIGTERM and waits (up to 10 s) until it has given the displays back; it need not
# be our child (the probe starts the application).
bench_stop()
{
  [ -n "$1" ] && kill -0 "$1" 2>/dev/null || return 0
  kill -TERM "$1" 2>/dev/null || true
  local _
  for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  wait "$1" 2>/dev/null || true
}
