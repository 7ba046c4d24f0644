#!/usr/bin/env bash
# Every program the tests call comes from a package scripts/setup installs:
# the table below names each program's package; a program the tests look
# for (HaveTool, execlp, command -v) that the table lacks, a package of the
# table that setup does not install, or a program that is not there after
# setup fails the test. A program left out would make its tests skip.
#   setup_tools_test.sh <source folder>
set -uo pipefail
root=$1
fail=0
# program  package (as scripts/setup names it)
table='
xvfb-run              xvfb
Xvfb                  xvfb
xauth                 xauth
xdotool               xdotool
xprop                 x11-utils
xset                  x11-xserver-utils
openbox               openbox
matchbox-window-manager matchbox-window-manager
valgrind              valgrind
gdb                   gdb
llvm-symbolizer       llvm
cc                    build-essential
nm                    build-essential
c++filt               build-essential
ar                    build-essential
readelf               build-essential
clang                 clang
clang++               clang
cmake                 cmake
cpack                 cmake
ctest                 cmake
ninja                 ninja-build
desktop-file-validate desktop-file-utils
appstreamcli          appstream
file                  file
man                   man-db
lintian               lintian
clang-format          clang-format
include-what-you-use  iwyu
clang-query           clang-tools
stress-ng             stress-ng
'
setup=$("$root/scripts/setup" --list) || { echo "FAILED: scripts/setup --list"; exit 1; }
while read -r program package; do
  [[ -n "$program" ]] || continue
  grep -qx "$package" <<<"$setup" || { echo "FAILED: setup does not install $package (for $program)"; fail=1; }
  command -v "$program" >/dev/null || { echo "FAILED: $program is not installed (package $package)"; fail=1; }
done <<<"$table"
# The programs the tests look for by name.
called=$(grep -rhoE 'HaveTool\("[^"]+"\)|execlp\("[^"]+"|command -v [A-Za-z0-9_.+-]+' "$root/tests" |
  sed -E 's/HaveTool\("([^"]+)"\)/\1/; s/execlp\("([^"]+)"/\1/; s/command -v //' | sort -u)
for program in $called; do
  grep -qE "^$(sed 's/[+.]/\\&/g' <<<"$program")[[:space:]]" <<<"$table" ||
    { echo "FAILED: the tests call $program, which the table of this test does not name"; fail=1; }
done
[[ $fail == 0 ]] && echo "every program the tests call is installed by scripts/setup"
exit $fail
