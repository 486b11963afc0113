#!/usr/bin/env bash
# Measures a drag of the preferences window's dim slider from 0 to -0.8 on the test session's Xorg:
# for every mouse move, the time until the display's ramp shows the new level, and how often the
# settings file is written meanwhile.
# Run it as: scripts/with-test-session benchmarks/measure-preferences.sh [STEPS] [INTERVAL_MS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TENEBRIX_BUILD_DIR:-$root/build}
bin=$build/bin
probe=$build/benchmarks/tenebrix-app-probe
steps=${1:-80}
interval_ms=${2:-16}
[ -n "${DISPLAY:-}" ] || { echo "measure-preferences: no DISPLAY; run it under scripts/with-test-session" >&2; exit 1; }
for program in "$bin/tenebrix-pro" "$bin/tenebrixctl" "$probe"; do
  [ -x "$program" ] || { echo "measure-preferences: $program is not built" >&2; exit 1; }
done

. "$root/benchmarks/lib/app-session.sh"
bench_make_home
home=$bench_home settings=$bench_settings
app_pid=
cleanup() {
  bench_stop "$app_pid"
  rm -rf "$home"
}
trap cleanup EXIT
# One effect, on for every display, with the video range selected so that the dim level alone moves.
bench_write_settings 6F1C2A10-0000-4000-8000-00000000D1A6 '<key>HDTVLuminance</key><true/>'

"$bin/tenebrixctl" reset >/dev/null
# Qt's accessibility bridge on, so that the slider can be found by its accessible name.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$bin/tenebrix-pro" >"$home/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 100); do "$bin/tenebrixctl" status >/dev/null 2>&1 && break; sleep 0.1; done
"$bin/tenebrix-pro" >>"$home/app.log" 2>&1
slider=
for _ in $(seq 100); do
  slider=$("$probe" locate "Dim level" 2>/dev/null || true)
  [ -n "$slider" ] && break
  sleep 0.2
done
[ -n "$slider" ] || { echo "measure-preferences: no slider on the accessibility bus" >&2; cat "$home/app.log" >&2; exit 1; }
read -r x y width height <<<"$slider"
sleep 2
echo "slider at $x,$y ${width}x$height; $steps moves ${interval_ms} ms apart"
"$probe" drag $((x + 5)) $((y + height / 2)) $((x + width + 10)) "$steps" "$interval_ms" "$settings"
echo "stored level: $("$bin/tenebrixctl" list >/dev/null && grep -A1 DimLevel "$settings" | tail -1 | tr -d ' ')"
