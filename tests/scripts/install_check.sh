#!/usr/bin/env bash
# Installs a build into a staging folder and checks what a desktop reads from it with the
# desktop's own tools: the desktop entry with desktop-file-validate, the map file type by
# building the MIME database over the staging folder and reading back its magic and glob,
# the icons and the thumbnailer entry by their places and keys, the manual pages with man,
# and, where lintian is installed, the Debian package made from the same build.
# Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() {
  echo "install_check: $*" >&2
  exit 1
}

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
share="$stage/usr/share"

[ -x "$stage/usr/bin/zanso" ] || fail "no zanso in bin"
[ -x "$stage/usr/bin/zanso-render" ] || fail "no zanso-render in bin"
desktop-file-validate "$share/applications/zanso.desktop" || fail "desktop entry is not valid"
grep -qx 'MimeType=application/x-zanso-map;' "$share/applications/zanso.desktop" ||
  fail "desktop entry does not open map files"
grep -qx 'Exec=zanso %f' "$share/applications/zanso.desktop" || fail "desktop entry does not pass the file"

update-mime-database "$share/mime" 2>/dev/null || fail "update-mime-database refused the map type"
# The compiled magic names the type, then "offset 0, six bytes: ZANSO and a zero byte".
expected_magic=$(printf '[60:application/x-zanso-map]\n>0=\000\006ZANSO\000\n' | od -An -tx1 | tr -d ' \n')
actual_magic=$(od -An -tx1 "$share/mime/magic" | tr -d ' \n')
[[ $actual_magic == *"$expected_magic"* ]] || fail "MIME magic does not match ZANSO and a zero byte at 0"
grep -qx '40:application/x-zanso-map:\*\.map' "$share/mime/globs2" || fail "*.map glob missing or not at weight 40"

for size in 16 24 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/zanso.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  # Bytes 16 to 23 of a PNG are its width and height, big-endian.
  dims=$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')
  side=$(printf '%08x' "$size")
  [ "$dims" = "$side$side" ] || fail "${size}x${size} icon has the size bytes $dims"
done

thumbnailer="$share/thumbnailers/zanso.thumbnailer"
[ -f "$thumbnailer" ] || fail "no thumbnailer entry"
grep -qx '\[Thumbnailer Entry\]' "$thumbnailer" || fail "thumbnailer entry has no group"
grep -qx 'MimeType=application/x-zanso-map;' "$thumbnailer" || fail "thumbnailer does not name the map type"
grep -qx 'Exec=zanso-render %i %o --size %s' "$thumbnailer" || fail "thumbnailer does not run zanso-render"
for page in zanso zanso-render; do
  manual="$share/man/man1/$page.1.gz"
  [ -f "$manual" ] || fail "no manual page for $page"
  problems=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" 2>&1 >/dev/null) ||
    fail "man cannot read the page of $page"
  [ -z "$problems" ] || fail "the manual page of $page has problems: $problems"
done
[ -f "$share/doc/zanso/copyright" ] || fail "no copyright file"

if command -v lintian >/dev/null; then
  made=$(cd "$stage" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$stage/package" 2>&1) ||
    fail "cpack could not make the package: $made"
  # Lintian warns when run as root, which says nothing about the package.
  status=0
  report=$(lintian --fail-on error,warning "$stage"/package/*.deb 2>&1) || status=$?
  report=$(grep -v 'running with root privileges' <<<"$report" || true)
  [ "$status" -eq 0 ] && [ -z "$report" ] || fail "lintian reports: $report"
else
  echo "install_check: lintian is not installed; the package itself is not checked"
fi
echo "install_check: staging install is complete and valid"
