#!/usr/bin/env bash
# Measures this build beside redshift and gammastep the way a user meets them, on a private test
# Xorg (dummy driver, two outputs) and session bus that it starts itself, and prints the tables:
# one-shot apply, wake-ups at rest, resident memory at rest, launch to the first table on screen;
# then tenebrixctl's commands to the running application beside a plain bus client (dbus-send),
# a held key's adjustments, and the rest on a desktop whose accessibility bus runs beside
# redshift-gtk. Runs alternate between the programs; every figure is a median. It installs
# nothing: a peer that is missing gets no column (scripts/install-deps --benchmarks adds redshift
# and gammastep). redshift-gtk is measured where it is on PATH; installed as a package, its desktop
# entry makes tenebrix-pro warn about it at its first start, which the end-to-end tests do not
# expect, so it may be unpacked elsewhere (dpkg -x) and found through PATH and PYTHONPATH.
#
#   benchmarks/compare-peers.sh
#
# TENEBRIX_BENCH_REST_SECONDS  length of each rest measurement (60)
# TENEBRIX_BENCH_ROUNDS        launches, each followed by a rest measurement, per program (3)
# TENEBRIX_BENCH_RUNS          one-shot applies per program, and runs of each command (15)
# TENEBRIX_BENCH_HOLD_SECONDS  how long a key is held down, adjusting 30 times a second (10)
# TENEBRIX_BENCH_A11Y_ROUNDS   launches with the accessibility bus running, each measured from 70 s
#                              after the start for the rest length (3; 0 leaves them out)
# The machine may be shared: run it under /work/tools/locked or on a quiet machine; the load
# averages before and after are printed with the table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${TENEBRIX_IN_TEST_SESSION:-}" != 1 ]; then
  exec "$root/scripts/with-test-session" "$0" "$@"
fi

build=${TENEBRIX_BUILD_DIR:-$root/build}
bin=$build/bin
probe=$build/benchmarks/tenebrix-app-probe
rest_seconds=${TENEBRIX_BENCH_REST_SECONDS:-60}
rounds=${TENEBRIX_BENCH_ROUNDS:-3}
runs=${TENEBRIX_BENCH_RUNS:-15}
hold_seconds=${TENEBRIX_BENCH_HOLD_SECONDS:-10}
a11y_rounds=${TENEBRIX_BENCH_A11Y_ROUNDS:-3}
settle_seconds=5
# The applicator leaves the bus a minute after the application's last call: a late rest is past it.
late_settle_seconds=70
for program in "$bin/tenebrix-pro" "$bin/tenebrixctl" "$probe"; do
  [ -x "$program" ] || { echo "compare-peers: $program is not built (scripts/build)" >&2; exit 1; }
done
command -v trayer >/dev/null ||
  { echo "compare-peers: trayer is missing (scripts/install-deps): without a tray the window opens" >&2; exit 1; }
. "$root/benchmarks/lib/app-session.sh"

tools=(ours)
declare -A title=([ours]="Tenebrix Pro (this build)")
for peer in redshift gammastep; do
  if command -v "$peer" >/dev/null; then
    tools+=("$peer")
    title[$peer]=$("$peer" -V 2>/dev/null | head -n 1)
  else
    echo "compare-peers: $peer is not installed; its column is left out" >&2
  fi
done

scratch=$(mktemp -d /tmp/tenebrix-compare.XXXXXX)
running_pid= tray_pid= a11y_pid=
cleanup() {
  bench_stop "$running_pid"
  [ -z "$tray_pid" ] || { kill "$tray_pid" 2>/dev/null; wait "$tray_pid" 2>/dev/null; } || true
  [ -z "$a11y_pid" ] || { kill "$a11y_pid" 2>/dev/null; wait "$a11y_pid" 2>/dev/null; } || true
  "$bin/tenebrixctl" reset >/dev/null 2>&1 || true
  rm -rf "$scratch" "${bench_home:-}"
}
trap cleanup EXIT

# The application's icon sits in a tray, as on a desktop; without one it would open its window.
trayer --edge top --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 &
tray_pid=$!
for _ in $(seq 100); do xdotool search --class '^trayer$' >/dev/null 2>&1 && break; sleep 0.1; done

# The same change for every program: a warm, dimmed screen.
oneshot() {
  case $1 in
    ours) "$bin/tenebrixctl" apply --dim -0.3 --tint-hue 30 --tint-vividness 0.5 ;;
    *) "$1" -m randr -O 4500 -b 0.7 -P ;;
  esac
}
# The resident program, started with its effect on and no fade: sets daemon_argv. redshift-gtk
# is redshift's tray icon, which runs redshift with these options as its child.
daemon() {
  case $1 in
    ours) daemon_argv=("$bin/tenebrix-pro") ;;
    *) daemon_argv=("$(command -v "$1")" -m randr -l 0:0 -t 4500:4500 -b 0.7:0.7 -r) ;;
  esac
}
oneshot_text="\`tenebrixctl apply --dim -0.3 --tint-hue 30 --tint-vividness 0.5\` vs \`redshift|gammastep -m randr -O 4500 -b 0.7 -P\`"
daemon_text="\`tenebrix-pro\` with one effect on (dim -0.3, tint), default settings (the daily update check not due), vs \`redshift|gammastep -m randr -l 0:0 -t 4500:4500 -b 0.7:0.7 -r\`"

# Each program starts from the displays' own tables.
reset_displays() { "$bin/tenebrixctl" reset >/dev/null; }

record() { echo "$3" >>"$scratch/$1.$2"; }
median() {
  [ -s "$scratch/$1.$2" ] || { echo "—"; return; }
  sort -g "$scratch/$1.$2" | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m }'
}
spread() {
  [ -s "$scratch/$1.$2" ] || return 0
  sort -g "$scratch/$1.$2" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR > 1) printf " (%s–%s)", lo, hi }'
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# One-shot apply: fork to exit, as a shell script would run it.
for ((run = 1; run <= runs; run++)); do
  for tool in "${tools[@]}"; do
    bench_make_home
    reset_displays
    start=${EPOCHREALTIME/./}
    oneshot "$tool" >"$scratch/oneshot.log" 2>&1 ||
      { echo "compare-peers: $tool's one-shot apply failed:" >&2; cat "$scratch/oneshot.log" >&2; exit 1; }
    end=${EPOCHREALTIME/./}
    record "$tool" oneshot "$(awk -v us=$((end - start)) 'BEGIN { printf "%.1f", us / 1000 }')"
    rm -rf "$bench_home"
  done
done

# Starts a resident program in a fresh home with its effect on and waits until the displays show
# it: sets running_pid and launch_ms.
start_resident() {
  bench_make_home
  # Default settings but for the effect, the daily update check done and the warning about
  # redshift-gtk given (it waits for an answer): at rest, nothing is due.
  [ "$1" != ours ] ||
    bench_write_settings 6F1C2A10-0000-4000-8000-0000000C0DE5 \
      '<key>Dim</key><true/> <key>DimLevel</key><real>-0.3</real>
    <key>ColorFilter</key><true/> <key>ColorFilterHue</key><real>30</real>
    <key>ColorFilterVividness</key><real>0.5</real>' \
      "<key>SULastCheckTime</key><date>$(date -u +%Y-%m-%dT%H:%M:%SZ)</date> <key>QVFluxWarned</key><true/>"
  reset_displays
  daemon "$1"
  read -r running_pid launch_ms < <("$probe" launch "$scratch/$1.log" "${daemon_argv[@]}") ||
    { echo "compare-peers: $1 showed nothing:" >&2; cat "$scratch/$1.log" >&2; exit 1; }
}
# Ends the resident program; ours is asked with `tenebrixctl quit`, which is timed.
stop_resident() {
  if [ "$1" = ours ]; then
    timed ctl.quit 0 "$bin/tenebrixctl" quit
    local _
    for _ in $(seq 100); do kill -0 "$running_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  bench_stop "$running_pid"
  running_pid=
  rm -rf "$bench_home"
}
# Resident memory of a program and its children (redshift-gtk's redshift), in MiB.
resident_mib() {
  local kib pid
  kib=$(bench_rss_kib "$1")
  for pid in $(pgrep -P "$1"); do kib=$((kib + $(bench_rss_kib "$pid"))); done
  awk -v kib="$kib" 'BEGIN { printf "%.1f", kib / 1024 }'
}

# timed NAME STATUS COMMAND...: runs the command as a script would, checks its exit status and
# records its wall time (fork to exit) as NAME.wall and its CPU time (user and system) as NAME.cpu.
timed() {
  local name=$1 expected=$2 times status wall user system TIMEFORMAT='%3R %3U %3S'
  shift 2
  times=$( { time { "$@" >/dev/null 2>"$scratch/command.log"; echo $? >"$scratch/command.status"; }; } 2>&1 )
  status=$(<"$scratch/command.status")
  [ "$status" = "$expected" ] ||
    { echo "compare-peers: '$*' ended with $status, not $expected:" >&2; cat "$scratch/command.log" >&2; exit 1; }
  read -r wall user system <<<"$times"
  record ours "$name.wall" "$(awk -v s="$wall" 'BEGIN { printf "%.1f", s * 1000 }')"
  record ours "$name.cpu" "$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.1f", (u + s) * 1000 }')"
}

# CPU time of a process (utime + stime), and of this shell's waited-for children, in clock ticks.
process_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
children_ticks() { awk '{ print $16 + $17 }' "/proc/$$/stat"; }
ticks_per_second=$(getconf CLK_TCK)

# Launch to the first table, then rest: wake-ups of all threads and resident memory.
for ((round = 1; round <= rounds; round++)); do
  for tool in "${tools[@]}"; do
    start_resident "$tool"
    record "$tool" launch "$launch_ms"
    sleep "$settle_seconds"
    bench_count_wakeups "$running_pid" "$rest_seconds"
    record "$tool" wakeups "$bench_wakeups"
    record "$tool" rss "$(awk -v kib="$(bench_rss_kib "$running_pid")" 'BEGIN { printf "%.1f", kib / 1024 }')"
    [ "$tool" != ours ] || echo "$bench_wakeups_by_thread" >>"$scratch/threads"
    stop_resident "$tool"
  done
done

# tenebrixctl's commands to the running application, beside a plain bus client asking it the least
# there is (Peer.Ping), alternating; help, version and a usage mistake need no application.
control=(adjust status list off on deactivate activate toggle help version usage dbus-send)
start_resident ours
for ((run = 1; run <= runs; run++)); do
  for name in "${control[@]}"; do
    case $name in
      adjust) timed ctl.adjust 0 "$bin/tenebrixctl" adjust "$( ((run % 2)) && echo dim-darker || echo dim-brighter)" ;;
      deactivate | activate | toggle) timed "ctl.$name" 0 "$bin/tenebrixctl" "$name" Measured ;;
      help) timed ctl.help 0 "$bin/tenebrixctl" --help ;;
      version) timed ctl.version 0 "$bin/tenebrixctl" --version ;;
      usage) timed ctl.usage 2 "$bin/tenebrixctl" frobnicate ;;
      dbus-send)
        timed dbus-send 0 dbus-send --session --print-reply --dest=org.tenebrix.Tenebrix.Pro /org/tenebrix/Tenebrix/Pro \
          org.freedesktop.DBus.Peer.Ping ;;
      *) timed "ctl.$name" 0 "$bin/tenebrixctl" "$name" ;;
    esac
  done
  # toggle switched the effect off: on again for the next round.
  "$bin/tenebrixctl" activate Measured
done

# A key held down for hold_seconds: `adjust` 30 times a second, as a compositor repeats the
# binding, alternating darker and brighter so that each one changes the displays.
exec {never}<> <(:) # a pipe that nobody writes to: read -t on it waits without starting a program
adjustments=$((hold_seconds * 30)) late=0
children_before=$(children_ticks) app_before=$(process_ticks "$running_pid") hold_start=${EPOCHREALTIME/./}
for ((n = 0; n < adjustments; n++)); do
  "$bin/tenebrixctl" adjust "$( ((n % 2)) && echo dim-brighter || echo dim-darker)" >/dev/null ||
    { echo "compare-peers: an adjustment failed" >&2; exit 1; }
  due=$((hold_start + (n + 1) * 1000000 / 30)) now=${EPOCHREALTIME/./}
  if ((due > now)); then
    read -r -t "$(printf '%d.%06d' $(((due - now) / 1000000)) $(((due - now) % 1000000)))" -u "$never" _ || true
  else
    late=$((late + 1))
  fi
done
hold_end=${EPOCHREALTIME/./}
hold_ctl_percent=$(awk -v t=$(($(children_ticks) - children_before)) -v hz="$ticks_per_second" \
  -v us=$((hold_end - hold_start)) 'BEGIN { printf "%.1f", t / hz / (us / 1e6) * 100 }')
hold_app_ms=$(awk -v t=$(($(process_ticks "$running_pid") - app_before)) -v hz="$ticks_per_second" -v n="$adjustments" \
  'BEGIN { printf "%.2f", t / hz * 1000 / n }')
exec {never}<&-
stop_resident ours

# At rest on a desktop whose accessibility bus runs (GNOME and KDE start it, and so does any GTK
# program such as redshift-gtk), measured once the start-up's one-offs are past, beside
# redshift's own tray program with its redshift.
a11y_tools=()
if ((a11y_rounds > 0)); then
  a11y_launcher=$(command -v at-spi-bus-launcher || echo /usr/libexec/at-spi-bus-launcher)
  if [ -x "$a11y_launcher" ]; then
    "$a11y_launcher" --launch-immediately >/dev/null 2>&1 &
    a11y_pid=$!
    for _ in $(seq 100); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
      sleep 0.1
    done
    a11y_tools=(ours)
    if command -v redshift-gtk >/dev/null; then
      a11y_tools+=(redshift-gtk)
      title[redshift-gtk]="redshift-gtk $(redshift -V 2>/dev/null | awk '{ print $2 }') (with its redshift)"
    else
      echo "compare-peers: redshift-gtk is not installed; its column is left out" >&2
    fi
  else
    echo "compare-peers: at-spi-bus-launcher is missing (at-spi2-core); the accessibility rounds are left out" >&2
  fi
fi
for ((round = 1; round <= (${#a11y_tools[@]} ? a11y_rounds : 0); round++)); do
  for tool in "${a11y_tools[@]}"; do
    start_resident "$tool"
    sleep "$late_settle_seconds"
    bench_count_wakeups "$running_pid" "$rest_seconds"
    record "$tool" a11y.wakeups "$bench_wakeups"
    record "$tool" a11y.rss "$(resident_mib "$running_pid")"
    [ "$tool" != ours ] || echo "$bench_wakeups_by_thread" >>"$scratch/a11y.threads"
    stop_resident "$tool"
  done
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)

cell() { echo "$(median "$1" "$2")$3$(spread "$1" "$2")"; }
row() {
  local line="| $1 |" tool
  for tool in "${tools[@]}"; do line+=" $(cell "$tool" "$2" "$3") |"; done
  echo "$line $4 |"
}
header="| figure |" rule="|---|"
for tool in "${tools[@]}"; do header+=" ${title[$tool]} |" rule+="---|"; done
echo
echo "$header goal |"
echo "$rule---|"
row "one-shot apply, median of $runs (min–max)" oneshot " ms" "≤ redshift"
row "wake-ups at rest, all threads, per minute over ${rest_seconds} s, median of $rounds" wakeups "" "≤ 12"
row "resident memory at rest (Tenebrix Pro: tray only)" rss " MiB" "≤ 24 MiB"
row "launch to the first table on screen, median of $rounds" launch " ms" "≤ 60 ms"
echo
echo "One-shot: $oneshot_text. Rest: $daemon_text, after ${settle_seconds} s to settle."
echo "Tenebrix Pro's wake-ups by thread, each round: $(paste -sd ';' "$scratch/threads" | sed 's/;/; /g')."

# The commands against the plain bus client: wall time within 1.2 times its own.
bound=$(awk -v m="$(median ours dbus-send.wall)" 'BEGIN { printf "%.1f", m * 1.2 }')
echo
echo "| tenebrixctl to the running application, median of $runs (min–max) | wall | CPU | goal |"
echo "|---|---|---|---|"
for name in adjust status list on off toggle activate deactivate quit help version usage; do
  case $name in
    quit) what="\`quit\` (each stop of the application)" ;;
    help) what="\`--help\`" ;;
    version) what="\`--version\`" ;;
    usage) what="a usage mistake (\`frobnicate\`, exit 2)" ;;
    *) what="\`$name\`" ;;
  esac
  echo "| $what | $(cell ours "ctl.$name.wall" " ms") | $(median ours "ctl.$name.cpu") ms | ≤ $bound ms |"
done
echo "| \`dbus-send --session --print-reply … Peer.Ping\` to the application | $(cell ours dbus-send.wall " ms") |" \
  "$(median ours dbus-send.cpu) ms | |"
echo
echo "A key held down: $adjustments \`adjust\` in $(awk -v us=$((hold_end - hold_start)) 'BEGIN { printf "%.1f", us / 1e6 }') s" \
  "(30 a second, $late late): tenebrixctl used ${hold_ctl_percent}% of a core (goal ≤ 25%), the application" \
  "${hold_app_ms} ms of CPU per adjustment (goal ≤ 2 ms)."

if ((${#a11y_tools[@]})); then
  a11y_header="| at rest with the accessibility bus running, ${late_settle_seconds}–$((late_settle_seconds + rest_seconds)) s after the start, median of $a11y_rounds (min–max) |"
  a11y_rule="|---|"
  for tool in "${a11y_tools[@]}"; do a11y_header+=" ${title[$tool]} |" a11y_rule+="---|"; done
  echo
  echo "$a11y_header goal |"
  echo "$a11y_rule---|"
  line="| wake-ups per minute, all threads |"
  for tool in "${a11y_tools[@]}"; do line+=" $(cell "$tool" a11y.wakeups "") |"; done
  echo "$line ≤ 12 |"
  line="| resident memory (redshift-gtk: with its redshift) |"
  for tool in "${a11y_tools[@]}"; do line+=" $(cell "$tool" a11y.rss " MiB") |"; done
  echo "$line ≤ half of redshift-gtk's |"
  if [ "${#a11y_tools[@]}" -gt 1 ]; then
    echo
    echo "Memory, Tenebrix Pro to redshift-gtk with its redshift: $(awk -v a="$(median ours a11y.rss)" \
      -v b="$(median redshift-gtk a11y.rss)" 'BEGIN { printf "%.2f", a / b }')×."
  fi
  echo "Tenebrix Pro's wake-ups by thread, each round: $(paste -sd ';' "$scratch/a11y.threads" | sed 's/;/; /g')."
fi
echo
echo "Machine: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores," \
  "$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), Linux $(uname -r)," \
  "$( . /etc/os-release && echo "$PRETTY_NAME"); load average $load_before before, $load_after after."
