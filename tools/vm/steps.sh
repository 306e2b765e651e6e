#!/bin/sh
# The keyboard steps the virtual-machine test runs, in one of two ways:
#   steps.sh uhid WORK FILES      in the guest: the keyboard behind the kernel's uhid device
#                                 (rv57-uhid), reached through hidraw by rv57ctl
#   steps.sh emulated WORK FILES  on the build machine: the same steps on rv57ctl's emulated bus
# FILES holds keyboard.state, the keyboard as it starts (factory memory, firmware 0.07, so that
# flashing the built-in 0.06 image shows the version read again after the restart), and
# changed.RV57, the profile applied (its keys differ from the defaults; one starts a program, so
# it is applied with --trust-keys, as its listing is part of the output compared).
# rv57ctl and rv57-uhid are taken from $RV57_BIN. Each step prints "== NAME", what rv57ctl
# printed, and "== NAME: exit CODE"; the two ways must print the same, device paths aside.
# Plain POSIX shell: the guest has only busybox.
set -u
mode=$1
work=$2
files=$3
bin=${RV57_BIN:?}
state=$work/keyboard.state
mkdir -p "$work/config"
cp "$files/keyboard.state" "$state"
bridge=""

ctl() {
    if [ "$mode" = emulated ]; then
        "$bin/rv57ctl" --emulate --emulator-state "$state" --config "$work/config" "$@"
    else
        "$bin/rv57ctl" --config "$work/config" "$@"
    fi
}

# Output goes through a file: on the guest's console rv57ctl would draw its progress bar.
step() {
    name=$1
    shift
    echo "== $name"
    ctl "$@" >"$work/step.out" 2>&1
    rc=$?
    cat "$work/step.out"
    echo "== $name: exit $rc"
}

# The keyboard plugged in: the bridge started and its hidraw node there.
plug() {
    [ "$mode" = uhid ] || return 0
    "$bin/rv57-uhid" --state "$state" "$@" 2>>"$work/bridge.log" &
    bridge=$!
    tries=0
    while ! ls /dev/hidraw* >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ]; then
            echo "== the keyboard's hidraw node did not appear"
            return 1
        fi
        usleep 100000
    done
}

# The keyboard pulled out: the bridge ended, its state saved.
unplug() {
    [ "$mode" = uhid ] || return 0
    kill "$bridge" 2>/dev/null
    wait "$bridge"
    bridge=""
}

plug || exit 1
step devices devices
step read read
step sync sync
step apply apply "$files/changed.RV57" --trust-keys
step "read after apply" read

# The keyboard leaves in the middle of a connection. Only the real path can pull it out; the
# emulated bus's own unplug faults are covered by the keyboard tests. The step passes when
# rv57ctl fails and the keyboard afterwards holds what it held before.
if [ "$mode" = uhid ]; then
    unplug
    plug --leave-at-transfer 10 || exit 1
    ctl sync >"$work/unplugged.out" 2>&1
    rc=$?
    wait "$bridge"
    bridge=""
    echo "-- sync while the keyboard leaves: exit $rc" >>"$work/bridge.log"
    sed 's/^/-- /' "$work/unplugged.out" >>"$work/bridge.log"
    [ $rc -ne 0 ] || echo "== sync while the keyboard leaves succeeded"
    plug || exit 1
fi
step "read after the unplug" read

# The keyboard runs 0.07; going back to the built-in 0.06 needs --force.
step "firmware flash without --force" firmware flash
step "firmware flash" firmware flash --force
step "devices after the flash" devices
step "read after the flash" read

# Flashes cut by pulling the keyboard out at a host transfer: in the unlock (5), the erase
# reply (13, flash erased), the writes (300) and the verifies (700), then at the restart frame
# (878), where the keyboard is plugged back while rv57ctl waits for it. After each cut the
# keyboard, started again from the state it left, must be listed, and a flash without a fault
# must bring it to the image's version; a cut flash may say it succeeded only when the keyboard
# runs that version after it. Only the real path can pull the keyboard out (the emulated bus's
# own cuts at every transfer are in the firmware tests), so the findings go to the bridge log
# and only a violation shows among the steps.
if [ "$mode" = uhid ]; then
    for n in 5 13 300 700 878; do
        unplug
        plug --leave-at-transfer $n || exit 1
        ctl firmware flash --force >"$work/cut.out" 2>&1 &
        flasher=$!
        wait "$bridge"
        bridge=""
        # At the restart frame the flash waits for the keyboard to come back: plug it in.
        [ $n -eq 878 ] && { plug || exit 1; }
        wait "$flasher"
        rc=$?
        [ -n "$bridge" ] || plug || exit 1
        listed=$(ctl devices 2>&1 | sed -n 's/^[^ ]*  [0-9A-F:]*  \(.*\)  "RV57.*$/\1/p')
        after=$(ctl devices 2>&1 | grep -c 'firmware 0.06 (supported)')
        [ $rc -ne 0 ] || [ "$after" -eq 1 ] || echo "== a flash cut at $n said it succeeded"
        # Cut once the erase was taken and before the last write, the keyboard stays in its boot
        # loader; otherwise it runs a whole image.
        case $n in
        13 | 300) want="in boot loader (no firmware)" ;;
        *) want="firmware 0.06 (supported)" ;;
        esac
        [ "$listed" = "$want" ] || echo "== the keyboard cut at $n is listed as: $listed"
        ctl firmware flash --force >"$work/again.out" 2>&1
        rc2=$?
        after2=$(ctl devices 2>&1 | grep -c 'firmware 0.06 (supported)')
        [ $rc2 -eq 0 ] && [ "$after2" -eq 1 ] || echo "== the keyboard cut at $n was not flashed again"
        echo "-- flash cut at transfer $n: exit $rc, then $listed; flashed again: exit $rc2, $(tail -n 1 "$work/again.out")" >>"$work/bridge.log"
    done
fi

unplug

# The connection sequence timed from the keyboard's side: one bridge for each sync, which
# reports the span of the host's transfers when it ends.
if [ "$mode" = uhid ]; then
    echo "-- timing" >>"$work/bridge.log"
    for i in 1 2 3 4 5; do
        plug || exit 1
        ctl sync >/dev/null 2>&1
        unplug
    done
fi
