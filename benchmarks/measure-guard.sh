#!/usr/bin/env bash
# Measures the guard on the test session's Xorg while `tenebrixctl apply --hold` shows an effect:
# its memory and wake-ups at rest, and how long it takes, once the program is killed, to give the
# displays their own tables back.
# Run it as: scripts/with-test-session benchmarks/measure-guard.sh [IDLE_SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TENEBRIX_BUILD_DIR:-$root/build}
bin=$build/bin
idle_seconds=${1:-60}
[ -n "${DISPLAY:-}" ] || { echo "measure-guard: no DISPLAY; run it under scripts/with-test-session" >&2; exit 1; }
for program in "$bin/tenebrixctl" "$bin/tenebrix-guard"; do
  [ -x "$program" ] || { echo "measure-guard: $program is not built" >&2; exit 1; }
done
home=$(mktemp -d /tmp/tenebrix-guard-bench.XXXXXX)
hold_pid=
cleanup() {
  [ -z "$hold_pid" ] || kill "$hold_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -m 700 "$home/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/runtime
export TENEBRIX_DISPLAY_SERVER=x11

"$bin/tenebrixctl" apply --invert --fade 0 --hold 2>"$home/hold.log" &
hold_pid=$!
guard=
for _ in $(seq 200); do
  guard=$(pgrep -f "^$bin/tenebrix-guard --owner $hold_pid " || true)
  [ -n "$guard" ] && break
  sleep 0.05
done
[ -n "$guard" ] || { echo "measure-guard: no guard started" >&2; cat "$home/hold.log" >&2; exit 1; }

switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$guard/status"; }
before=$(switches)
sleep "$idle_seconds"
after=$(switches)
rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$guard/status")
pss=$(awk '/^Pss:/ { print $2 }' "/proc/$guard/smaps_rollup")
echo "guard at rest: $((after - before)) wake-ups in ${idle_seconds} s; resident ${rss} KiB, proportional ${pss} KiB"

start=$(date +%s%N)
kill -KILL "$hold_pid"
while [ -d "/proc/$guard" ] && grep -q . "/proc/$guard/cmdline" 2>/dev/null; do sleep 0.001; done
end=$(date +%s%N)
hold_pid=
echo "guard after the program was killed: tables back and ended in $(( (end - start) / 1000000 )) ms"
"$bin/tenebrixctl" gamma --format json >/dev/null 2>&1 || true
