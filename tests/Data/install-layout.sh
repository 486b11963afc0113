#!/usr/bin/env bash
# `cmake --install` with a staging folder and a prefix puts every file where the desktop and the
# session bus look, and the bus's service file starts the program at the prefix, not the stage.
#   install-layout.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d /tmp/tenebrix-install.XXXXXX)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix /opt/tenebrix >/dev/null
root=$stage/opt/tenebrix
expected=(
  bin/tenebrix-pro
  bin/tenebrixctl
  bin/tenebrix-profile-applicator
  share/applications/org.tenebrix.Tenebrix.Pro.desktop
  share/mime/packages/org.tenebrix.Tenebrix.Pro.xml
  share/icons/hicolor/scalable/apps/org.tenebrix.Tenebrix.Pro.svg
  share/dbus-1/services/org.tenebrix.Tenebrix.ProfileApplicator.bypass.service
)
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || { echo "install-layout: $file is missing" >&2; exit 1; }
done
for program in tenebrix-pro tenebrixctl tenebrix-profile-applicator; do
  [ -x "$root/bin/$program" ] || { echo "install-layout: bin/$program is not executable" >&2; exit 1; }
done
service=$root/share/dbus-1/services/org.tenebrix.Tenebrix.ProfileApplicator.bypass.service
grep -qx 'Exec=/opt/tenebrix/bin/tenebrix-profile-applicator' "$service" ||
  { echo "install-layout: the service starts the wrong program:" >&2; cat "$service" >&2; exit 1; }
echo "install-layout: ${#expected[@]} files in place"
