#!/bin/sh
# scripts/check-deps.sh on the configured build: deps.sh's own list passes; a
# list without libqt6opengl6-dev (whose CMake files Qt Charts needs) is
# reported with that package, its files and the line to add; a file of no
# package is reported as such.
set -eu
build=$1 src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# expect STATUS LIST BUILD: runs the check, shows its output, checks the status.
expect() {
  status=0
  "$src/scripts/check-deps.sh" "$3" ${2:+"$2"} >"$tmp/out" 2>&1 || status=$?
  cat "$tmp/out"
  [ "$status" -eq "$1" ] || fail "check-deps.sh exited $status, not $1 (list: ${2:-deps.sh})"
}

expect 0 "" "$build"

"$src/scripts/deps.sh" --list | grep -vx libqt6opengl6-dev >"$tmp/list"
expect 1 "$tmp/list" "$build"
grep -qx '  from the package libqt6opengl6-dev:' "$tmp/out" || fail "the package is not named"
grep -q '^    /usr/lib/.*/cmake/Qt6OpenGL/Qt6OpenGL[A-Za-z]*\.cmake$' "$tmp/out" || fail "no Qt6OpenGL file named"
sed -n '/^Add to the package list/{n;p;}' "$tmp/out" | grep -qw libqt6opengl6-dev || fail "no line to add"

# A cache naming a tool of a listed package and a library of no package.
mkdir "$tmp/b"
: >"$tmp/libhand-made.so"
cat >"$tmp/b/CMakeCache.txt" <<CACHE
CMAKE_HOME_DIRECTORY:INTERNAL=$tmp/src
CMAKE_CACHEFILE_DIR:INTERNAL=$tmp/b
CMAKE_AR:FILEPATH=/usr/bin/ar
HAND_LIBRARY:FILEPATH=$tmp/libhand-made.so
CACHE
expect 1 "" "$tmp/b"
grep -qx '  from no Debian package (a fresh machine will not have them):' "$tmp/out" || fail "no package-less file"
grep -qx "    $tmp/libhand-made.so" "$tmp/out" || fail "the package-less file is not named"
if grep -q '/usr/bin/ar' "$tmp/out"; then fail "a file of a listed package is reported"; fi
echo "check-deps: all cases passed"
