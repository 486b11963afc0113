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
  bin/tenebrix-launcher
  libexec/tenebrix-pro/tenebrixctl-engine
  libexec/tenebrix-pro/tenebrix-guard
  share/man/man1/tenebrix-pro.1.gz
  share/man/man1/tenebrixctl.1.gz
  share/man/man1/tenebrix-launcher.1.gz
  share/man/man1/tenebrix-profile-applicator.1.gz
  share/doc/tenebrix-pro/changelog.Debian.gz
  share/tenebrix/autostart/org.tenebrix.Tenebrix.Launcher.desktop
  share/doc/tenebrix-pro/copyright
  share/applications/org.tenebrix.Tenebrix.Pro.desktop
  share/mime/packages/org.tenebrix.Tenebrix.Pro.xml
  share/icons/hicolor/scalable/apps/org.tenebrix.Tenebrix.Pro.svg
  share/dbus-1/services/org.tenebrix.Tenebrix.ProfileApplicator.bypass.service
  share/tenebrix-pro/geodata/world-map.bin
  share/tenebrix-pro/geodata/places.tsv
  share/tenebrix-pro/geodata/SOURCES
)
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || { echo "install-layout: $file is missing" >&2; exit 1; }
done
for program in tenebrix-pro tenebrixctl tenebrix-profile-applicator tenebrix-launcher; do
  [ -x "$root/bin/$program" ] || { echo "install-layout: bin/$program is not executable" >&2; exit 1; }
done
service=$root/share/dbus-1/services/org.tenebrix.Tenebrix.ProfileApplicator.bypass.service
grep -qx 'Exec=/opt/tenebrix/bin/tenebrix-profile-applicator' "$service" ||
  { echo "install-layout: the service starts the wrong program:" >&2; cat "$service" >&2; exit 1; }
# The launcher entry for administrators starts the installed launcher and is switched on nowhere.
launcher=$root/share/tenebrix/autostart/org.tenebrix.Tenebrix.Launcher.desktop
grep -qx 'Exec=/opt/tenebrix/bin/tenebrix-launcher' "$launcher" ||
  { echo "install-layout: the autostart entry starts the wrong program:" >&2; cat "$launcher" >&2; exit 1; }
if [ -e "$stage/etc" ] || find "$root" -path '*/autostart/*' -not -path "$root/share/tenebrix/*" | grep -q .; then
  echo "install-layout: an autostart entry is installed where a session would read it" >&2; exit 1
fi
echo "install-layout: ${#expected[@]} files in place"
