#!/usr/bin/env bash
# Installs the built program into a temporary DESTDIR, checks what is there
# with the desktop entry's and the AppStream validators, builds the Debian
# package and, where lintian is installed, has it find no error and no
# warning in the package.
#   check_install.sh <build folder> [sanitizer of that build, if any]
set -euo pipefail
build=$1
sanitizer=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr >/dev/null
root="$work/root/usr"
for file in games/tobimaru share/applications/tobimaru.desktop share/man/man6/tobimaru.6.gz \
  share/metainfo/io.github.tobimaru.tobimaru.metainfo.xml share/doc/tobimaru/copyright \
  share/doc/tobimaru/changelog.gz; do
  [[ -f "$root/$file" ]] || fail "not installed: $file"
done
[[ -x "$root/games/tobimaru" ]] || fail "the program is not executable"
for size in 16 32 64 128 256; do
  icon="$root/share/icons/hicolor/${size}x${size}/apps/tobimaru.png"
  [[ -f "$icon" ]] || fail "no icon of ${size}x${size}"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is no PNG of $size x $size"
done
"$root/games/tobimaru" --version | grep -q '^tobimaru [0-9]' || fail "the installed program does not tell its version"

command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (scripts/setup installs it)"
command -v appstreamcli >/dev/null || fail "appstreamcli is missing (scripts/setup installs it)"
out=$(desktop-file-validate "$root/share/applications/tobimaru.desktop" 2>&1) || fail "desktop entry: $out"
[[ -z "$out" ]] || fail "desktop entry: $out"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/io.github.tobimaru.tobimaru.metainfo.xml" ||
  fail "AppStream metadata"
if command -v man >/dev/null; then
  page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/share/man/man6/tobimaru.6.gz" 2>"$work/man.err")
  [[ ! -s "$work/man.err" ]] || fail "manual page: $(cat "$work/man.err")"
  # Every option --help names is in the manual page.
  for option in $("$root/games/tobimaru" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    [[ "$page" == *"$option"* ]] || fail "the manual page lacks $option"
  done
  [[ "$page" == *KEYS* ]] || fail "the manual page has no KEYS section"
  help=$("$root/games/tobimaru" --help)
  # A section of the rendered page: from its heading to the next one.
  section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name); next } on' <<<"$page"; }
  # Every key --help names is in the page's keys.
  keys=$(section KEYS)
  while read -r key; do
    [[ "$keys" == *"$key"* ]] || fail "the manual page's keys lack $key"
  done < <(sed -n '/^Keys:/,/^$/p' <<<"$help" | tr '\n' ' ' |
    grep -oE 'Ctrl\+[0-9]|F[0-9]+|Space|Escape|right click|\<[A-Z]\>')
  # Each exit status is told the same in --help and in the page: the
  # status, and the cases it stands for.
  statuses=$(section "EXIT STATUS")
  # (Words the page breaks at a line's end are joined again.)
  told() { awk -v n="$1" '$1 ~ /^[0-9]$/ { on = ($1 == n) } on' | tr -s ' \n' ' ' | sed 's/‐ //g'; }
  while IFS='|' read -r status words; do
    for text in "$(sed -n '/^Exit status:/,$p' <<<"$help" | told "$status")" "$(told "$status" <<<"$statuses")"; do
      [[ "$text" == *"$words"* ]] || fail "exit status $status is not told as \"$words\": $text"
    done
  done <<'TABLE'
0|played and closed
0|cancelled
1|start failed
1|answered no
1|signal
2|command line cannot be used
TABLE
fi

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null) || fail "cpack -G DEB"
deb=$(ls "$work"/package/tobimaru_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libsdl2-2.0-0 libsdl2-image-2.0-0 libfreetype6 libfontconfig1 libvorbisfile3 libfluidsynth3 \
  fonts-ipafont-gothic fluid-soundfont-gm; do
  [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/games/tobimaru ./usr/share/applications/tobimaru.desktop ./usr/share/man/man6/tobimaru.6.gz \
  ./usr/share/icons/hicolor/256x256/apps/tobimaru.png ./usr/share/doc/tobimaru/copyright \
  ./usr/share/doc/tobimaru/changelog.gz; do
  [[ "$contents" == *"$file"* ]] || fail "the package lacks $file"
done
[[ "$(dpkg-deb -f "$deb" Maintainer)" != *@localhost* ]] || fail "the maintainer has no real address"
# The binary is built with the distribution's hardening (a sanitizer build
# is not).
program="$root/games/tobimaru"
command -v readelf >/dev/null || fail "readelf is not installed"
if [[ -z "$sanitizer" ]]; then
  # (Read whole first: grep -q would end the pipe early, which pipefail counts.)
  header=$(readelf -h "$program"); dynamic=$(readelf -d "$program")
  segments=$(readelf -l "$program"); symbols=$(readelf -s --wide "$program")
  grep -q 'Type: *DYN' <<<"$header" || fail "the program is not position-independent"
  grep -q 'BIND_NOW' <<<"$dynamic" || fail "the program is not bound at start (-z now)"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "the program has no read-only relocations (-z relro)"
  grep -Eq '__[a-z]+printf_chk|__mem[a-z]+_chk' <<<"$symbols" || fail "the program uses no checked calls (FORTIFY)"
fi
if command -v lintian >/dev/null; then
  # Errors and warnings fail; notes, pedantic tags and overrides do not.
  report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) || fail "lintian: $report"
else
  echo "lintian is not installed (scripts/setup installs it): the package was not linted"
fi
echo "installed, validated and packaged"
