#!/bin/sh
# Checks that every file a configured build found on this system comes from a
# Debian package that scripts/deps.sh installs, or that one of those packages
# depends on (recommends do not count: deps.sh installs without them). A file
# from any other package is there only because this machine happens to have it,
# and the same build fails on a fresh machine.
#
# The files: every file CMake read while configuring (package configuration
# files, find modules; Ninja lists them as what re-runs CMake), the
# configuration file of each *_DIR cache entry, and every tool and library of
# the cache's FILEPATH entries.
#
# Usage: scripts/check-deps.sh [BUILD_DIR [PACKAGE_LIST]]
#   PACKAGE_LIST  a file with one package a line (default: deps.sh --list)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
cache="$build/CMakeCache.txt"
if [ ! -f "$cache" ]; then
  echo "check-deps: $cache is missing; configure the build first" >&2
  exit 2
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ $# -ge 2 ]; then
  grep -v '^[[:space:]]*$' "$2" >"$tmp/list" || true
else
  "$here/deps.sh" --list >"$tmp/list"
fi
if [ ! -s "$tmp/list" ]; then
  echo "check-deps: the package list is empty" >&2
  exit 2
fi

src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
bin=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$cache")
src=${src:-/nonexistent} bin=${bin:-/nonexistent}

# Candidate files, one a line.
{
  if [ -f "$build/build.ninja" ]; then
    awk '/^build build\.ninja: RERUN_CMAKE/ { on = 1 }
         on { line = $0; more = sub(/\$$/, "", line); print line; if (!more) on = 0 }' \
      "$build/build.ninja" | tr ' ' '\n'
  fi
  if [ -f "$build/CMakeFiles/Makefile.cmake" ]; then
    sed -n 's/^  "\(\/[^"]*\)"$/\1/p' "$build/CMakeFiles/Makefile.cmake"
  fi
  sed -n 's/^[A-Za-z0-9_.+-]*:FILEPATH=\(\/.*\)$/\1/p' "$cache"
  sed -n 's/^\([A-Za-z0-9_.+-]*\)_DIR:PATH=\(\/.*\)$/\1 \2/p' "$cache" | while read -r name dir; do
    lower=$(echo "$name" | tr '[:upper:]' '[:lower:]')
    echo "$dir/${name}Config.cmake"
    echo "$dir/$lower-config.cmake"
  done
} | grep '^/' | grep -v -e "^$src/" -e "^$bin/" | sort -u | while read -r f; do
  [ -f "$f" ] && echo "$f"
done >"$tmp/files"

# Owners, "path<TAB>package" (first owner of a file shared by several packages
# is enough to name; every owner is checked). A path dpkg does not know (an
# alternatives link, the other half of the merged /usr) is asked again by its
# real path.
owners() {
  # shellcheck disable=SC2046
  xargs -r dpkg-query -S 2>/dev/null <"$1" | awk '
    /^diversion / { next }
    { i = index($0, ": "); pkgs = substr($0, 1, i - 1); path = substr($0, i + 2)
      n = split(pkgs, p, ", ")
      for (k = 1; k <= n; k++) { sub(/:.*/, "", p[k]); print path "\t" p[k] } }' || true
}
owners "$tmp/files" >"$tmp/owned"
cut -f1 "$tmp/owned" | sort -u >"$tmp/found"
sort "$tmp/files" | comm -23 - "$tmp/found" | while read -r f; do
  r=$(readlink -f "$f")
  printf '%s\t%s\n' "$f" "$r"
  case "$r" in /usr/*) printf '%s\t%s\n' "$f" "${r#/usr}" ;; esac
done >"$tmp/retry"
cut -f2 "$tmp/retry" >"$tmp/retry-paths"
owners "$tmp/retry-paths" >"$tmp/retry-owned"
awk -F'\t' 'NR == FNR { real[$2] = real[$2] ? real[$2] SUBSEP $1 : $1; next }
            { n = split(real[$1], f, SUBSEP); for (k = 1; k <= n; k++) print f[k] "\t" $2 }' \
  "$tmp/retry" "$tmp/retry-owned" >>"$tmp/owned"

# What deps.sh installs: the list and everything it depends on.
# shellcheck disable=SC2046
if ! apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances $(cat "$tmp/list") >"$tmp/depends" 2>"$tmp/depends.err"; then
  echo "check-deps: apt-cache does not know the listed packages (run apt-get update):" >&2
  cat "$tmp/depends.err" >&2
  exit 2
fi
{
  cat "$tmp/list"
  awk '!/^ / { gsub(/[<>]/, ""); sub(/:.*/, ""); print }' "$tmp/depends"
} | sort -u >"$tmp/closure"

awk -F'\t' -v closure="$tmp/closure" -v owned="$tmp/owned" '
  BEGIN {
    while ((getline p <closure) > 0) installed[p] = 1
    while ((getline l <owned) > 0) {
      split(l, o, "\t")
      if (installed[o[2]]) ok[o[1]] = 1
      else if (!(o[1] in first)) first[o[1]] = o[2]
    }
  }
  !ok[$0] {
    pkg = ($0 in first) ? first[$0] : ""
    if (!(pkg in count)) order[++n] = pkg
    if (++count[pkg] <= 3) files[pkg] = files[pkg] "\n    " $0
  }
  END {
    if (n == 0) exit 0
    print "check-deps: the build uses files that scripts/deps.sh does not install:"
    add = ""
    for (i = 1; i <= n; i++) {
      pkg = order[i]; more = count[pkg] - 3
      if (pkg == "") print "  from no Debian package (a fresh machine will not have them):" files[pkg]
      else { print "  from the package " pkg ":" files[pkg]; add = add " " pkg }
      if (more > 0) print "    and " more " more"
    }
    if (add != "") {
      print "Add to the package list (PACKAGES) in scripts/deps.sh:"
      print " " add
    }
    exit 1
  }' "$tmp/files" || exit 1

echo "check-deps: all $(wc -l <"$tmp/files") files the build found on this system come from packages scripts/deps.sh installs"
