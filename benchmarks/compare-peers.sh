#!/usr/bin/env bash
# Measures this build beside redshift and gammastep the way a user meets them, on a private test
# Xorg (dummy driver, two outputs) and session bus that it starts itself, and prints the table:
# one-shot apply, wake-ups at rest, resident memory at rest, launch to the first table on screen.
# Runs alternate between the programs; every figure is a median. It installs nothing: a peer that
# is missing gets no column (scripts/install-deps --benchmarks adds both).
#
#   benchmarks/compare-peers.sh
#
# TENEBRIX_BENCH_REST_SECONDS  length of each rest measurement (60)
# TENEBRIX_BENCH_ROUNDS        launches, each followed by a rest measurement, per program (3)
# TENEBRIX_BENCH_RUNS          one-shot applies per program (15)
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
settle_seconds=5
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
running_pid= tray_pid=
cleanup() {
  bench_stop "$running_pid"
  [ -z "$tray_pid" ] || { kill "$tray_pid" 2>/dev/null; wait "$tray_pid" 2>/dev/null; } || true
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
# The resident program, started with its effect on and no fade: sets daemon_argv.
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

# Launch to the first table, then rest: wake-ups of all threads and resident memory.
for ((round = 1; round <= rounds; round++)); do
  for tool in "${tools[@]}"; do
    bench_make_home
    # Default settings but for the effect, and the daily update check done: at rest, nothing is due.
    [ "$tool" != ours ] ||
      bench_write_settings 6F1C2A10-0000-4000-8000-0000000C0DE5 \
        '<key>Dim</key><true/> <key>DimLevel</key><real>-0.3</real>
    <key>ColorFilter</key><true/> <key>ColorFilterHue</key><real>30</real>
    <key>ColorFilterVividness</key><real>0.5</real>' \
        "<key>SULastCheckTime</key><date>$(date -u +%Y-%m-%dT%H:%M:%SZ)</date>"
    reset_displays
    daemon "$tool"
    read -r running_pid launch_ms < <("$probe" launch "$scratch/$tool.log" "${daemon_argv[@]}") ||
      { echo "compare-peers: $tool showed nothing:" >&2; cat "$scratch/$tool.log" >&2; exit 1; }
    record "$tool" launch "$launch_ms"
    sleep "$settle_seconds"
    bench_count_wakeups "$running_pid" "$rest_seconds"
    record "$tool" wakeups "$bench_wakeups"
    record "$tool" rss "$(awk -v kib="$(bench_rss_kib "$running_pid")" 'BEGIN { printf "%.1f", kib / 1024 }')"
    [ "$tool" != ours ] || echo "$bench_wakeups_by_thread" >>"$scratch/threads"
    bench_stop "$running_pid"
    running_pid=
    rm -rf "$bench_home"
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
echo "Machine: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores," \
  "$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), Linux $(uname -r)," \
  "$( . /etc/os-release && echo "$PRETTY_NAME"); load average $load_before before, $load_after after."
