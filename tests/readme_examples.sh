#!/usr/bin/env bash
# Runs the README's rx4418k examples in the order written, as a new user types them:
#   readme_examples.sh README BUILD_DIR
# The examples are the indented lines beginning "./build/rx4418k " (the space leaves out
# rx4418k-sim) in the README's section "## The sensor from the command line", up to the next
# "## " heading. The section's own indented line beginning "./build/rx4418k-sim" starts the
# virtual sensor, run here as written but for its "&"; COM1 stands for its line, as the
# section's export says, and the settings file holds COM1 at 9600, as scripts/demo saves it.
# Each example runs through bash as written, with "./build/" standing for a private folder
# holding a copy of rx4418k (so its comm.set and changes.csv are this script's), from a private
# working folder with HOME and XDG_CONFIG_HOME of its own: no user file is read or written.
# Fails at the first example that exits non-zero, naming it, with its output.
set -euo pipefail
readme="$1" build="$2"

section() {
    awk '/^## The sensor from the command line/ { inside = 1; next }
         inside && /^## / { exit }
         inside' "$readme"
}
sim_line="$(section | sed -n 's|^    \./build/rx4418k-sim |rx4418k-sim |p' | head -n 1)"
mapfile -t examples < <(section | sed -n 's|^    \(\./build/rx4418k .*\)$|\1|p')
[ -n "$sim_line" ] || { echo "no ./build/rx4418k-sim line in the section"; exit 1; }
[ "${#examples[@]}" -gt 0 ] || { echo "no ./build/rx4418k examples in the section"; exit 1; }

work="$(mktemp -d)"
sim_pid=""
stop() {
    [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
    [ -z "$sim_pid" ] || wait "$sim_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT
mkdir -p "$work/build" "$work/home" "$work/config" "$work/cwd"
cp "$build/rx4418k" "$work/build/rx4418k"
printf '1,9600\r\n' >"$work/build/comm.set"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" LC_ALL=C.UTF-8

# The sensor line as written, without its comment and its "&"; its first line is the device.
sim_args="${sim_line#rx4418k-sim }"
sim_args="${sim_args%%#*}"
sim_args="${sim_args%&*}"
# shellcheck disable=SC2086 # the README's words, split as a shell splits them
"$build/rx4418k-sim" $sim_args >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && break
    sleep 0.05
done
device="$(head -n 1 "$work/sim.out")"
[[ "$device" == /dev/* ]] || { echo "the virtual sensor printed no device"; cat "$work/sim.err"; exit 1; }
export RX4418K_COM1="$device"
echo "sensor: rx4418k-sim $sim_args on $device"

cd "$work/cwd"
for example in "${examples[@]}"; do
    command="${example/#.\/build\//$work/build/}"
    echo "$ $example"
    status=0
    timeout 120 bash -c "$command" >"$work/out" 2>"$work/err" || status=$?
    sed 's/^/    /' "$work/out" | head -n 20
    if [ "$status" -ne 0 ]; then
        echo "failed with status $status: $example"
        cat "$work/err"
        exit 1
    fi
done
echo "all ${#examples[@]} examples ran"
