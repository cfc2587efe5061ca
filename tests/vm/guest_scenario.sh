# The test scenario, run by the test machine's /init (busybox sh, as root,
# no udevd). For each way the simulated adapter can appear (uhid; a USB HID
# gadget on dummy_hcd) it starts ps-sim-bridge and checks hidapi, the hotplug
# monitor and the command line against the real kernel HID stack. Ends with
# finish "PASS" or finish "FAIL <reason>".

say() { echo "vm [$(cut -d' ' -f1 /proc/uptime) s]: $*"; }
# Shows a command's output, indented; long outputs (the flash progress) cut.
show() {
  lines=$(wc -l < "$1")
  if [ "$lines" -le 30 ]; then
    sed "s/^/    /" "$1"
  else
    head -n 12 "$1" | sed "s/^/    /"
    echo "    ... $((lines - 24)) more lines ..."
    tail -n 12 "$1" | sed "s/^/    /"
  fi
}
fail() {
  # The bridge's side of the story, when one runs.
  if [ -n "${bridge_log:-}" ] && [ -f "$bridge_log" ]; then
    sed "s/^/    /" "$bridge_log"
  fi
  finish "FAIL $*"
}

load_modules() {
  for module in "$@"; do
    modprobe "$module" || fail "cannot load module $module"
  done
}

# The hidraw node of the adapter (vendor 0471, product 13aa), if one is there.
adapter_node() {
  for uevent in /sys/class/hidraw/*/device/uevent; do
    [ -e "$uevent" ] || continue
    if grep -q '^HID_ID=0003:00000471:000013AA$' "$uevent"; then
      node="${uevent#/sys/class/hidraw/}"
      echo "/dev/${node%%/*}"
      return 0
    fi
  done
  return 1
}
adapter_present() { adapter_node > /dev/null; }
adapter_absent() { ! adapter_present; }

# wait_until TENTHS COMMAND...: true once COMMAND succeeds, false after TENTHS x 0.1 s.
wait_until() {
  tries="$1"; shift
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    usleep 100000
  done
}

# run_step NAME SECONDS COMMAND...: runs COMMAND with a time limit, shows its
# output, leaves it in /tmp/NAME.out and returns its exit status.
run_step() {
  step="$1"; limit="$2"; shift 2
  timeout "$limit" "$@" > "/tmp/$step.out" 2>&1
  status=$?
  show "/tmp/$step.out"
  say "$step: exit status $status"
  return $status
}

start_bridge() {
  presentation="$1"; shift
  bridge_log="/tmp/bridge-$presentation.log"
  "$VM_BRIDGE" "$presentation" "$@" > "$bridge_log" 2>&1 &
  bridge_pid=$!
  wait_until 100 adapter_present || { cat "$bridge_log"; fail "$presentation: no hidraw node of the adapter appeared"; }
  adapter_product="$(sed -n 's/^bridge: presenting "\(.*\)" through.*/\1/p' "$bridge_log")"
  say "$presentation: adapter at $(adapter_node), product \"$adapter_product\""
}

stop_bridge() {
  kill -TERM "$bridge_pid"
  wait "$bridge_pid"
  status=$?
  sed "s/^/    /" "$bridge_log"
  [ "$status" -eq 0 ] || fail "$presentation: the bridge ended with status $status"
  # The bridge rejects what the adapter would never accept (wrong size, wrong report id).
  ! grep -q 'rejected an output report' "$bridge_log" || fail "$presentation: the adapter got malformed reports"
  wait_until 50 adapter_absent || fail "$presentation: the adapter stayed after the bridge ended"
}

# Seconds since boot, in hundredths.
now() { sed 's/^\([0-9]*\)\.\([0-9]*\).*/\1\2/' /proc/uptime; }

# Each command runs twice: on the hidapi backend against the presented
# adapter (in /tmp/hid), and on the simulator in-process (in /tmp/sim, its
# state carried from run to run in state files). The real HID path must
# give the same output, exit status and files as the in-process simulator,
# which the other tests check against what the system must do.
cli_step() {
  name="$1"; shift
  (cd /tmp/hid && timeout 60 "$VM_CLI" "$@" > "$name.out" 2>&1)
  hid_status=$?
  next=$((sim_run + 1))
  (cd /tmp/sim && timeout 60 "$VM_CLI" "--simulate=state-$sim_run.json" "--save-sim-state=state-$next.json" "$@" \
     > "$name.out" 2>&1)
  sim_status=$?
  sim_run=$next
  show "/tmp/hid/$name.out"
  say "$presentation cli $*: exit status $hid_status"
  [ "$hid_status" -eq "$sim_status" ] ||
    fail "$presentation cli $*: exit status $hid_status, the simulator's $sim_status"
  cmp -s "/tmp/hid/$name.out" "/tmp/sim/$name.out" ||
    { diff "/tmp/sim/$name.out" "/tmp/hid/$name.out"; fail "$presentation cli $*: output differs from the simulator's"; }
}

same_file() {
  cmp -s "/tmp/hid/$1" "/tmp/sim/$1" || fail "$presentation: $1 differs from the simulator's"
}

check_cli() {
  rm -rf /tmp/hid /tmp/sim
  mkdir -p /tmp/hid /tmp/sim
  sim_run=0
  "$VM_CLI" --simulate --save-sim-state=/tmp/sim/state-0.json list > /dev/null || fail "cannot take the simulator's state"
  node="$(adapter_node)"

  (cd /tmp/hid && timeout 30 "$VM_CLI" list > list.out 2>&1) || { cat /tmp/hid/list.out; fail "$presentation: cli list failed"; }
  show /tmp/hid/list.out
  grep -qF "$node" /tmp/hid/list.out || fail "$presentation: cli list does not show $node"
  grep -qF "$adapter_product" /tmp/hid/list.out || fail "$presentation: cli list does not show \"$adapter_product\""

  cli_step identify identify
  [ "$hid_status" -eq 0 ] || fail "$presentation: cli identify failed"
  (cd /tmp/hid && timeout 30 "$VM_CLI" --device "$node" identify > identify-device.out 2>&1) ||
    fail "$presentation: cli --device $node identify failed"
  cmp -s /tmp/hid/identify.out /tmp/hid/identify-device.out || fail "$presentation: cli --device $node identify differs"

  cli_step read1 read -o read1.svo
  [ "$hid_status" -eq 0 ] || fail "$presentation: cli read failed"
  same_file read1.svo
  cli_step default default
  [ "$hid_status" -eq 0 ] || fail "$presentation: cli default failed"
  cli_step read2 read -o read2.svo
  same_file read2.svo
  ! cmp -s /tmp/hid/read1.svo /tmp/hid/read2.svo || fail "$presentation: default changed nothing"
  cli_step write write read1.svo
  [ "$hid_status" -eq 0 ] || fail "$presentation: cli write failed"
  cli_step read3 read -o read3.svo
  same_file read3.svo
  cli_step flash flash "$VM_FIRMWARE" --yes
  [ "$hid_status" -eq 0 ] || fail "$presentation: cli flash failed"
  cli_step identify2 identify
}

# The adapter leaves in the middle of a flash, before its reply to the 40th
# firmware-line request (command 130): the command must fail cleanly, with
# the simulator's exit status and messages, and end within 1.5 s of the
# unplug (the read time-out is 1 s), not hang.
check_unplug_during_flash() {
  echo '{"faults": [{"command": 130, "nth": 40, "kind": "unplug"}]}' > /tmp/unplug.json
  start_bridge "$presentation" --state /tmp/unplug.json
  (cd /tmp/hid && timeout 30 "$VM_CLI" flash "$VM_FIRMWARE" --yes > unplug.out 2>&1)
  hid_status=$?
  ended=$(now)
  show /tmp/hid/unplug.out
  unplugged=$(sed -n 's/^bridge: unplugged (fault) at \([0-9]*\)\.\([0-9][0-9]\).*/\1\2/p' "$bridge_log")
  [ -n "$unplugged" ] || fail "$presentation: the adapter was not unplugged during the flash"
  say "$presentation: flash ended $(( (ended - unplugged) * 10 )) ms after the unplug, exit status $hid_status"
  [ "$hid_status" -ne 124 ] || fail "$presentation: flash hung after the unplug"
  [ $((ended - unplugged)) -le 150 ] || fail "$presentation: flash ended more than 1.5 s after the unplug"
  (cd /tmp/sim && timeout 30 "$VM_CLI" --simulate=/tmp/unplug.json flash "$VM_FIRMWARE" --yes > unplug.out 2>&1)
  sim_status=$?
  [ "$hid_status" -ne 0 ] && [ "$hid_status" -eq "$sim_status" ] ||
    fail "$presentation: flash after unplug exit status $hid_status, the simulator's $sim_status"
  cmp -s /tmp/hid/unplug.out /tmp/sim/unplug.out ||
    { diff /tmp/sim/unplug.out /tmp/hid/unplug.out; fail "$presentation: flash after unplug differs from the simulator's"; }
  stop_bridge
}

check_path() {
  presentation="$1"
  start_bridge "$presentation" --save-state "/tmp/bridge-state-$presentation.json"
  run_step "$presentation-probe" 10 "$VM_PROBE" --product "$adapter_product" ||
    fail "$presentation: the hidapi probe failed"
  run_step "$presentation-hotplug" 10 "$VM_HOTPLUG" "$bridge_pid" ||
    fail "$presentation: hotplug check failed"
  check_cli
  stop_bridge
  # Everything the commands did to the adapter and servo, byte for byte.
  cmp -s "/tmp/bridge-state-$presentation.json" "/tmp/sim/state-$sim_run.json" ||
    { diff "/tmp/sim/state-$sim_run.json" "/tmp/bridge-state-$presentation.json";
      fail "$presentation: the adapter's state differs from the simulator's"; }
  check_unplug_during_flash
}

say "kernel $(uname -r) ($VM_KERNEL_PACKAGE)"
[ -n "$VM_CLI" ] || fail "program-software-cli was not built"
[ -f "$VM_FIRMWARE" ] || fail "the demo firmware ($VM_FIRMWARE) was not built"
load_modules hid hid-generic uhid
check_path uhid

load_modules dummy_hcd usbhid libcomposite usb_f_hid
mount -t configfs configfs /sys/kernel/config || fail "cannot mount configfs"
check_path gadget

finish PASS
