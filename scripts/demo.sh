#!/bin/sh
# Demonstration without a real device: a simulated device serves the sample
# document on a pseudo-terminal, and the desktop program is started with
# settings of its own (build/demo-config) in which the port COM200 leads to that
# pseudo-terminal. The user's own settings are not touched.
#
# In the program: press "Начать опрос устройства" (toolbar), confirm the sheet
# (COM200 is proposed) and watch the values move (a chart of a measurement
# from the grid's context menu moves too); edit a value in the column
# "Значение параметра" of a set point and the cell turns green once the device
# has taken it; "Загрузить параметры в устроство" writes all set points.
# Without a display the document and a short poll are shown in the terminal.
#
# demo.sh --bus puts two devices on that one line, the sample document at
# addresses 1 and 2, as on an RS-485 bus: "Поиск устройства..." (menu
# "Операции") finds both, and "Номер прибора" 2 in the sheet polls the second.
# Without a display the terminal shows the scan and a short poll of each.
set -eu
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
CLI="$BUILD/bin/nltconfig-cli"
GUI="$BUILD/bin/nltconfig"
DOC=samples/sample.nlt
PORT=200
BUS=0
case "${1:-}" in
  --bus) BUS=1 ;;
  "") ;;
  *) echo "usage: $0 [--bus]" >&2; exit 2 ;;
esac

if [ ! -x "$CLI" ]; then
  echo "demo: $CLI is missing; build first (./scripts/run.sh)" >&2
  exit 1
fi

CONFIG="$(pwd)/$BUILD/demo-config"
mkdir -p "$CONFIG"
SIMOUT="$CONFIG/simulator.out"
: >"$SIMOUT"

# The simulated device, answering at the pace of a 9600 baud line, with
# measurements that drift and signals that change, so the grid and a chart move.
# With --bus a second device shares the line at address 2.
if [ "$BUS" = 1 ]; then
  set -- "$DOC" --address 1 --live "$DOC" --address 2 --live
else
  set -- "$DOC" --live
fi
"$CLI" simulate --pty --pace "$@" >"$SIMOUT" 2>"$CONFIG/simulator.log" &
SIM=$!
stop_simulator() {
  kill "$SIM" 2>/dev/null || true
  wait "$SIM" 2>/dev/null || true
}
trap stop_simulator EXIT
trap 'exit 130' INT TERM

# The simulator prints the path of its pseudo-terminal first.
PTY=""
tries=0
while [ -z "$PTY" ]; do
  PTY=$(head -n 1 "$SIMOUT" 2>/dev/null || true)
  [ -n "$PTY" ] && break
  if ! kill -0 "$SIM" 2>/dev/null || [ "$tries" -ge 100 ]; then
    echo "demo: the simulator did not start:" >&2
    cat "$CONFIG/simulator.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
if [ "$BUS" = 1 ]; then
  echo "Simulated devices 1 and 2 on $PTY (COM$PORT in the demo settings)"
else
  echo "Simulated device on $PTY (COM$PORT in the demo settings)"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): showing the document"
  echo "and a short poll of the simulated device in the terminal instead."
  echo
  "$CLI" show "$DOC"
  echo
  if [ "$BUS" = 1 ]; then
    "$CLI" scan --port "$PTY" --addresses 1-3 --baud 9600 --parity none --all
    for address in 1 2; do
      echo
      "$CLI" poll "$DOC" --port "$PTY" --address "$address" --seconds 2
    done
  else
    "$CLI" poll "$DOC" --port "$PTY" --address 1 --seconds 3
  fi
  exit 0
fi

if [ ! -x "$GUI" ]; then
  echo "demo: $GUI is missing; build the desktop program first (./scripts/run.sh)" >&2
  exit 1
fi

# Settings of the demo: the port map entry, the port proposed by the connection
# sheet, and INFO lines in the output pane. QSettings keeps them under
# $XDG_CONFIG_HOME/<organisation>/<application>.conf.
SETTINGS_DIR="$CONFIG/KB Telmar"
mkdir -p "$SETTINGS_DIR"
cat >"$SETTINGS_DIR/NLTConfig.conf" <<INI
[Connection]
last%20port=$PORT

[General%20settings]
debug%20level=4

[Ports]
COM$PORT=$PTY
INI

echo "Starting $GUI $DOC"
echo "  1. Press \"Начать опрос устройства\" on the toolbar and confirm the sheet (COM$PORT)."
echo "  2. Edit a value of the group \"Уставки\": the cell turns green when the device has it."
echo "  3. Press the button again to stop, then \"Загрузить параметры в устроство\"."
if [ "$BUS" = 1 ]; then
  echo "  4. \"Поиск устройства...\" (menu \"Операции\") finds devices 1 and 2 on COM$PORT;"
  echo "     \"Номер прибора\" 2 in the sheet polls the second."
fi
XDG_CONFIG_HOME="$CONFIG" "$GUI" "$DOC"
