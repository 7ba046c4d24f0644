#!/usr/bin/env bash
# Installs the built program into a temporary DESTDIR, checks what is there
# with the desktop entry's and the AppStream validators, and builds the
# Debian package.
#   check_install.sh <build folder>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
root="$work/root/usr"
for file in bin/tobimaru share/applications/tobimaru.desktop share/man/man6/tobimaru.6 \
  share/metainfo/io.github.tobimaru.tobimaru.metainfo.xml; do
  [[ -f "$root/$file" ]] || fail "not installed: $file"
done
[[ -x "$root/bin/tobimaru" ]] || fail "the program is not executable"
for size in 16 32 64 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/tobimaru.png"
  [[ -f "$icon" ]] || fail "no icon of ${size}x${size}"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is no PNG of $size x $size"
done
"$root/bin/tobimaru" --version | grep -q '^tobimaru [0-9]' || fail "the installed program does not tell its version"

command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/setup installs it)"
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (scripts/setup installs it)"
out=$(desktop-file-validate "$root/share/applications/tobimaru.desktop" 2>&1) || fail "desktop entry: $out"
[[ -z "$out" ]] || fail "desktop entry: $out"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/io.github.tobimaru.tobimaru.metainfo.xml" ||
  fail "AppStream metadata"
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man6/tobimaru.6" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "manual page: $warnings"
fi

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack -G DEB"
deb=$(ls "$work"/package/tobimaru_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libsdl2-2.0-0 libsdl2-image-2.0-0 libfreetype6 libfontconfig1 libvorbisfile3 libfluidsynth3 \
  fonts-ipafont-gothic fluid-soundfont-gm; do
  [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/tobimaru ./usr/share/applications/tobimaru.desktop ./usr/share/man/man6/tobimaru.6 \
  ./usr/share/icons/hicolor/256x256/apps/tobimaru.png; do
  [[ "$contents" == *"$file"* ]] || fail "the package lacks $file"
done
echo "installed, validated and packaged"
