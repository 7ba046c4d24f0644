# Sourced by the tests of the project's scripts: a copy of the source
# folder in a folder of its own ($work/root, removed at the end) holding
# the script under test, whose setup and build stand in and do nothing;
# failed records a failure, and fail is 1 once any was recorded.
#   source stand_in_root.sh <source folder> <script>
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
failed() { echo "FAILED: $*"; fail=1; }
mkdir -p "$work/root/scripts" "$work/root/build"
cp "$1/scripts/$2" "$work/root/scripts/$2"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/setup"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/build"
chmod +x "$work/root/scripts/setup" "$work/root/scripts/build"
