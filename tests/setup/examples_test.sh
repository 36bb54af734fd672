#!/bin/sh
# Runs the command-line examples of the README (its "Command line" section) and
# of the CLI's man page (EXAMPLES) as a user would type them: from a folder
# laid out like the repository's root after the build, against the simulator.
# Only what no machine here has is replaced: the port (COM1, /dev/pts/N,
# /dev/ttyUSB1) becomes the simulator's pty, the installed device library the
# repository's samples, and a long --seconds one second. Optional parts in
# [brackets] are left out. Every example must end with exit status 0.
# Usage: examples_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$(cd "$1" && pwd) src=$(cd "$2" && pwd)
work=$(mktemp -d)
sim_pids=
cleanup() {
  for pid in $sim_pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
mkdir -p build samples
ln -s "$build/bin" build/bin
cp "$src/samples/"* samples/
# The documents the man page and the several-document examples name.
cp samples/sample.nlt device.nlt
cp samples/sample.nlt pump.nlt
cp samples/sample.nlt meter.nlt
cp samples/sample.nlt A.nlt
cp samples/sample.nlt B.nlt
export LANG=C XDG_STATE_HOME="$work/state"

# The example lines: README's indented lines of the Command line section that
# start the program, then the man page's EXAMPLES block.
sed -n '/^## Command line/,/^## /p' "$src/README.md" | sed -n 's/^    \(build\/bin\/nltconfig-cli .*\)$/\1/p' >readme.txt
sed -n '/^\.SH EXAMPLES/,/^\.SH /p' "$src/packaging/man/nltconfig-cli.1" |
  sed -n 's/^\(nltconfig-cli .*\)$/\1/p' | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' >man.txt
[ -s readme.txt ] && [ -s man.txt ] || { echo "FAIL: no examples found"; exit 1; }

# Leaves out a trailing comment and every [optional part], inner ones first.
plain() {
  line=$(printf '%s\n' "$1" | sed 's/  *#.*$//')
  while :; do
    next=$(printf '%s\n' "$line" | sed 's/ *\[[^][]*\]//g')
    [ "$next" = "$line" ] && break
    line=$next
  done
  printf '%s\n' "$line"
}

# Ports for the simulator's TCP examples that nothing else here uses.
tcp1=$((20000 + $$ % 20000))
tcp2=$((tcp1 + 1))
export tcp1 tcp2
# The example with what is replaced: the ports, the library, the seconds.
rewrite() {
  plain "$1" | sed -e 's/ *&$//' -e "s#:5020#:$tcp1#" -e "s#--tcp 5020#--tcp $tcp1#" \
    -e "s#:5021#:$tcp2#" -e "s#--tcp 5021#--tcp $tcp2#" \
    -e 's#--seconds [0-9][0-9]*#--seconds 1#' -e "s#/usr/share/nltconfig/devices/#samples/#" \
    -e 's#^nltconfig-cli #build/bin/nltconfig-cli #'
}

# First every simulator the examples start, each left running: a line after a
# serial one talks to its pty (the latest before it), one with --host to the
# TCP one of its port.
n=0
cat readme.txt man.txt >examples.txt
: >ptys.txt
while IFS= read -r example; do
  n=$((n + 1))
  case "$example" in *" simulate "*) ;; *) continue ;; esac
  line=$(rewrite "$example")
  $line >"sim$n.out" 2>&1 &
  sim_pids="$sim_pids $!"
  for _ in $(seq 1 60); do
    [ -s "sim$n.out" ] && break
    sleep 0.5
  done
  if ! kill -0 "$!" 2>/dev/null; then
    echo "FAIL: $example"
    sed 's/^/    /' "sim$n.out"
    exit 1
  fi
  pty=$(sed -n 's|.*\(/dev/pts/[0-9][0-9]*\).*|\1|p' "sim$n.out" | head -n 1)
  [ -z "$pty" ] || echo "$n $pty" >>ptys.txt
done <examples.txt

# import reads a register map; export of the sample makes one.
build/bin/nltconfig-cli export samples/sample.nlt meter.csv >/dev/null

status=0
n=0
while IFS= read -r example; do
  n=$((n + 1))
  case "$example" in *" simulate "*) continue ;; esac
  pty=$(awk -v n="$n" '$1 < n { p = $2 } END { print p }' ptys.txt)
  line=$(rewrite "$example" | sed "s#--port [^ ]*#--port $pty#")
  code=0
  case "$line" in
    *" monitor "*)
      # It listens until Ctrl+C, then ends with 0: the signal once it listens.
      $line >monitor.out 2>&1 </dev/null &
      pid=$!
      for _ in $(seq 1 60); do
        grep -q "listening" monitor.out && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
      done
      kill -INT "$pid" 2>/dev/null || true
      wait "$pid" || code=$?
      out=$(cat monitor.out)
      ;;
    *) out=$(sh -c "$line" 2>&1 </dev/null) || code=$? ;;
  esac
  if [ "$code" -ne 0 ]; then
    echo "FAIL ($code): $example"
    echo "    ran: $line"
    printf '%s\n' "$out" | head -n 5 | sed 's/^/    /'
    status=1
  fi
done <examples.txt
[ "$status" -eq 0 ] && echo "examples: $(wc -l <readme.txt) of the README and $(wc -l <man.txt) of the man page ran"
exit "$status"
