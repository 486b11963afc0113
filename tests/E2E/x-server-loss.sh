#!/usr/bin/env bash
# The X server goes away under the running application: it must end and leave no profile file
# (the tables went with the server). Runs inside a test session of its own, whose Xorg it kills.
#   x-server-loss.sh BIN_DIR
set -euo pipefail
bin=$1
home=$(mktemp -d /tmp/tenebrix-xloss.XXXXXX)
app_pid=
cleanup() {
  [ -z "$app_pid" ] || kill -KILL "$app_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "x-server-loss: $*" >&2; cat "$home/app.log" >&2 2>/dev/null || true; exit 1; }

export HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data
# Only the build's data: the machine's desktop entries must not bring up a first-launch warning.
export XDG_DATA_DIRS=$bin/../share
export TZ=UTC QT_QPA_PLATFORM=xcb TENEBRIX_DISPLAY_SERVER=x11
dbus-update-activation-environment HOME XDG_CACHE_HOME
profiles="$XDG_CACHE_HOME/org.tenebrix.Tenebrix.Pro/Color Profiles"
mkdir -p "$XDG_CONFIG_HOME/tenebrix"
cat >"$XDG_CONFIG_HOME/tenebrix/org.tenebrix.Tenebrix.Pro.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>ApplyToColorProfile</key><true/>
  <key>EffectActive</key><true/>
</dict></plist>
PLIST

"$bin/tenebrix-pro" >"$home/app.log" 2>&1 &
app_pid=$!
for _ in $(seq 100); do
  [ "$(find "$profiles" -name '*.icc' 2>/dev/null | wc -l)" -ge 2 ] && break
  sleep 0.1
done
[ "$(find "$profiles" -name '*.icc' 2>/dev/null | wc -l)" -ge 2 ] || fail "no profiles were written"

xorg=$(pgrep -f "Xorg $DISPLAY -config" || true)
[ -n "$xorg" ] || fail "no Xorg found for $DISPLAY"
kill -TERM "$xorg"

for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "still running 10 s after the X server went away"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -lt 128 ] || fail "ended by signal $((status - 128))"
left=$( (find "$profiles" -type f 2>/dev/null || true) | wc -l)
[ "$left" -eq 0 ] || fail "$left profile file(s) left behind"
grep -q "EffectActive" "$XDG_CONFIG_HOME/tenebrix/org.tenebrix.Tenebrix.Pro.plist" || fail "settings lost"
echo "x-server-loss: ended and left no profile file"
