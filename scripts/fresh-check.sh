#!/bin/sh
# Proves the README's set-up on a brand-new Debian 12 machine: a minimal root
# made by debootstrap, with nothing else installed and no display, gets a clean
# clone of HEAD and runs the run command, the test command and the package
# command in it. The package is then installed with apt-get into a second bare
# root, where the installed programs must work.
#
# Usage (as root): scripts/fresh-check.sh [--keep]
#   --keep  leave the two roots in $NLT_FRESH_DIR/roots for a look afterwards
#
# The bare root is cached as $NLT_FRESH_DIR/bookworm-minbase.tar (default
# folder /var/cache/nltconfig-fresh), so a rerun costs only the installs and the
# build; downloaded .deb files are kept in $NLT_FRESH_DIR/archives. Each step's
# log is in $NLT_FRESH_DIR/logs. Commits only: uncommitted changes are not seen.
set -eu
cd "$(dirname "$0")/.."
REPO=$(pwd)
SUITE=bookworm
DIR=${NLT_FRESH_DIR:-/var/cache/nltconfig-fresh}
TARBALL="$DIR/$SUITE-minbase.tar"
ROOTS="$DIR/roots"
LOGS="$DIR/logs"
KEEP=no
for arg in "$@"; do
  case "$arg" in
    --keep) KEEP=yes ;;
    *) echo "usage: $0 [--keep]" >&2; exit 2 ;;
  esac
done
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-check: run as root (debootstrap, chroot and mount need it)" >&2
  exit 2
fi

# The mirror this machine's own apt sources use for the suite.
mirror() {
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v suite="$SUITE" '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                                          if ($(i + 1) == suite) print $i }'
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk -v suite="$SUITE" '
        function flush() { if (deb && enabled && (" " suites " ") ~ (" " suite " ")) print uris; deb = 0; enabled = 1; uris = suites = "" }
        BEGIN { enabled = 1 }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        { key = tolower($1); $1 = "" ; sub(/^ /, "") }
        key == "types:" && (" " $0 " ") ~ / deb / { deb = 1 }
        key == "uris:" { uris = $1 }
        key == "suites:" { suites = $0 }
        key == "enabled:" && tolower($1) == "no" { enabled = 0 }
        END { flush() }'
  } | grep -E '^https?://' | head -n 1
}

STEP_TIMES=""
# step NAME COMMAND...: runs one timed step, its output in $LOGS/NAME.log.
step() {
  name=$1
  shift
  printf '== %s ... ' "$name"
  start=$(date +%s)
  status=0
  "$@" >"$LOGS/$name.log" 2>&1 </dev/null || status=$?
  secs=$(($(date +%s) - start))
  took=$(printf '%dm %02ds' $((secs / 60)) $((secs % 60)))
  STEP_TIMES="$STEP_TIMES$(printf '  %-18s %s' "$name" "$took")
"
  if [ "$status" -ne 0 ]; then
    echo "FAILED after $took"
    echo "---- last lines of $LOGS/$name.log:"
    tail -n 40 "$LOGS/$name.log"
    echo "----"
    echo "fresh-check: step '$name' failed (exit $status); its log: $LOGS/$name.log" >&2
    exit 1
  fi
  echo "$took"
}

# Ends what still runs inside our roots, then unmounts them, innermost first.
# The roots are deleted only once nothing is mounted below them any more, so a
# bind mount of the machine's /dev can never be emptied by the removal.
cleanup() {
  for p in /proc/[0-9]*; do
    r=$(readlink "$p/root" 2>/dev/null) || continue
    case "$r" in "$ROOTS"/*) kill -9 "${p#/proc/}" 2>/dev/null || true ;; esac
  done
  awk -v roots="$ROOTS/" 'index($2, roots) == 1 { print $2 }' /proc/self/mounts | sort -r | while read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m" || echo "fresh-check: cannot unmount $m" >&2
  done
  if awk -v roots="$ROOTS/" 'index($2, roots) == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
    echo "fresh-check: something is still mounted under $ROOTS; not removing it" >&2
  elif [ "$KEEP" = no ]; then
    rm -rf "$ROOTS"
  fi
}

bare_root() {
  command -v debootstrap >/dev/null || {
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
  }
  rm -rf "$DIR/debootstrap"
  debootstrap --variant=minbase "$SUITE" "$DIR/debootstrap" "$MIRROR"
  tar -C "$DIR/debootstrap" -cf "$TARBALL.part" .
  mv "$TARBALL.part" "$TARBALL"
  rm -rf "$DIR/debootstrap"
}

# new_root NAME: a fresh copy of the bare root with what a build needs mounted.
new_root() {
  root="$ROOTS/$1"
  mkdir -p "$root"
  tar -C "$root" -xf "$TARBALL"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # Packages' services are not started inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t proc proc "$root/proc"
  mount --bind /sys "$root/sys"
  mkdir -p "$DIR/archives/partial"
  mount --bind "$DIR/archives" "$root/var/cache/apt/archives"
}

# in_root NAME COMMAND: runs a shell command in a root as a fresh login would,
# with no display.
in_root() {
  chroot "$ROOTS/$1" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/sh -c "$2"
}

clone() {
  git clone -q --no-hardlinks "$REPO" "$ROOTS/build/root/nltconfig"
  git -C "$ROOTS/build/root/nltconfig" checkout -q --detach "$HEAD"
}

# A test that skips itself because a program it needs is missing passes in
# ctest; in a fresh root that is a package missing from deps.sh.
no_skipped_tests() {
  if grep -h -B3 '^\[  SKIPPED \] [A-Za-z]' "$ROOTS"/build/root/nltconfig/build*/Testing/Temporary/LastTest.log; then
    echo "fresh-check: tests were skipped (above): something they need is not installed"
    return 1
  fi
}

install_package() {
  deb=$(cd "$ROOTS/build/root/nltconfig/out" && ls nltconfig_*_amd64.deb)
  cp "$ROOTS/build/root/nltconfig/out/$deb" "$ROOTS/install/root/"
  in_root install "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y /root/$deb"
}

mkdir -p "$DIR" "$LOGS"
MIRROR=$(mirror)
if [ -z "$MIRROR" ]; then
  echo "fresh-check: no http(s) mirror for $SUITE in this machine's apt sources" >&2
  exit 1
fi
HEAD=$(git rev-parse HEAD)
echo "fresh-check: $SUITE from $MIRROR, commit $(git log -1 --format='%h %s' HEAD)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "fresh-check: note: uncommitted changes are not part of the check"
fi

trap cleanup EXIT
trap 'exit 130' INT TERM
cleanup

if [ -f "$TARBALL" ]; then
  echo "== bare root: cached ($TARBALL)"
else
  step debootstrap bare_root
fi
step build-root new_root build
step clone clone
step run-command in_root build 'cd /root/nltconfig && ./scripts/run.sh'
step test-command in_root build 'cd /root/nltconfig && ./scripts/test.sh'
step skipped-tests no_skipped_tests
step package in_root build 'cd /root/nltconfig && ./scripts/package.sh'
step install-root new_root install
step install-package install_package
step installed-programs in_root install \
  'nltconfig-cli --version && nltconfig --version && nltconfig-cli show /usr/share/nltconfig/devices/sample.scf'

echo
echo "fresh-check: passed. Step times:"
printf '%s' "$STEP_TIMES"
grep -h -E '^(Package|Size|Depends|lintian)' "$LOGS/package.log" 2>/dev/null || true
