#!/usr/bin/env bash
# Every command of tenebrixctl (as its --help lists them) and every option of tenebrix-pro's
# usage (and the applicator's) is in the manual pages, every program has one, and the pages format
# without warnings.
#   man-pages.sh BIN_DIR MAN_DIR
set -euo pipefail
bin=$1
man=$2
status=0
# CLI11 heads the list "Subcommands:" (Debian 12) or "SUBCOMMANDS:" (later versions).
commands=$("$bin/tenebrixctl" --help | sed -n '/^[Ss][Uu][Bb][Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:/,$p' |
  sed -n 's/^  \([a-z][a-z-]*\).*/\1/p')
[ -n "$commands" ] || { echo "man-pages: no commands in tenebrixctl --help" >&2; exit 1; }
# The global options, listed before the commands.
for option in $("$bin/tenebrixctl" --help | sed '/^[Ss][Uu][Bb][Cc][Oo][Mm][Mm][Aa][Nn][Dd][Ss]:/,$d' |
  grep -o -- '--[a-z][a-z-]*' | sort -u); do
  if ! grep -Fq -- "${option//-/\\-}" "$man/tenebrixctl.1"; then
    echo "man-pages: tenebrixctl.1 does not describe the global option $option" >&2
    status=1
  fi
done
for command in $commands; do
  # Hyphens are written \- in the page.
  pattern=${command//-/\\\\-}
  if ! grep -Eq "^\.B (${pattern}|${command})( |$)" "$man/tenebrixctl.1"; then
    echo "man-pages: tenebrixctl.1 does not describe the command '$command'" >&2
    status=1
  fi
  for option in $("$bin/tenebrixctl" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    [ "$option" = --help ] && continue
    escaped=${option//-/\\-}
    if ! grep -Fq -- "$escaped" "$man/tenebrixctl.1"; then
      echo "man-pages: tenebrixctl.1 does not describe the option $option of '$command'" >&2
      status=1
    fi
  done
done
for option in $("$bin/tenebrix-pro" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  if ! grep -Fq -- "${option//-/\\-}" "$man/tenebrix-pro.1"; then
    echo "man-pages: tenebrix-pro.1 does not describe the option $option" >&2
    status=1
  fi
done
for option in $("$bin/tenebrix-profile-applicator" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  if ! grep -Fq -- "${option//-/\\-}" "$man/tenebrix-profile-applicator.1"; then
    echo "man-pages: tenebrix-profile-applicator.1 does not describe the option $option" >&2
    status=1
  fi
done
[ -f "$man/tenebrix-launcher.1" ] || { echo "man-pages: tenebrix-launcher.1 is missing" >&2; status=1; }
if command -v groff >/dev/null; then
  for page in "$man"/*.1; do
    warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z -Tutf8 "$page" 2>&1 || true)
    if [ -n "$warnings" ]; then echo "man-pages: $(basename "$page"): $warnings" >&2; status=1; fi
  done
fi
exit $status
