#!/usr/bin/env bash
# Starts Xvfb, a private session bus and the accessibility bus and registry, then `rv57 Emulate`
# as a user starts it, and runs the client script against it. Exits 77 (skipped) with the
# reason when a piece of the accessibility stack is missing or cannot start here.
set -uo pipefail

program=$1 skins=$2 client=$3
export RV57_XTESTKEYS=$4
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
registry=/usr/libexec/at-spi2-registryd

skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}

for tool in Xvfb dbus-daemon; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$launcher" ] || skip "$launcher is missing (at-spi2-core)"
[ -x "$registry" ] || skip "$registry is missing (at-spi2-core)"
"$python" -c 'import pyatspi' 2>/dev/null || skip "python3-pyatspi is not installed"

work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Waits (up to 20 s) until file $1 is not empty.
wait_for() {
    for _ in $(seq 200); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for "$work/display" || skip "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

dbus-daemon --session --print-address=3 --nofork 3>"$work/bus" 2>"$work/dbus.log" &
pids+=($!)
wait_for "$work/bus" || skip "the session bus did not start: $(cat "$work/dbus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
mkdir -m 700 -p "$XDG_RUNTIME_DIR" "$HOME"

"$launcher" --launch-immediately 2>"$work/launcher.log" &
pids+=($!)
"$registry" 2>"$work/registry.log" &
pids+=($!)
# The registry is up when the accessibility bus answers with its address.
for _ in $(seq 100); do
    address=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null) && [ -n "$address" ] && break
    sleep 0.1
done
[ -n "${address:-}" ] || skip "the accessibility bus did not start: $(cat "$work/launcher.log")"
sleep 0.5
kill -0 "${pids[-1]}" 2>/dev/null || skip "the registry did not start: $(cat "$work/registry.log")"

# The program in a folder of its own, as installed: the skins beside it.
mkdir -p "$work/prog"
cp "$program" "$work/prog/rv57"
ln -s "$skins" "$work/prog/skins"
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
    "$work/prog/rv57" Emulate >"$work/rv57.log" 2>&1 &
pids+=($!)

"$python" "$client"
status=$?
if [ $status -ne 0 ]; then
    echo "--- rv57 output" >&2
    cat "$work/rv57.log" >&2
fi
exit $status
