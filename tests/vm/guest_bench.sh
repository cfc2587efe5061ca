# The exchange benchmark, run by the test machine's /init: exchanges per
# second through hidapi on the uhid and the USB gadget path, beside the
# simulator in-process, printed as "VM-BENCH:" lines in one run. The figures
# are those of the emulated machine: compare them with each other.

bench_count=2000
say() { echo "vm: $*"; }
fail() { finish "FAIL $*"; }

adapter_present() { grep -qs '^HID_ID=0003:00000471:000013AA$' /sys/class/hidraw/*/device/uevent; }
wait_for_adapter() {
  tries=100
  until adapter_present; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    usleep 100000
  done
}

bench_path() {
  presentation="$1"
  "$VM_BRIDGE" "$presentation" > "/tmp/bridge-$presentation.log" 2>&1 &
  bridge_pid=$!
  wait_for_adapter || fail "$presentation: the adapter did not appear"
  timeout 120 "$VM_BENCH" "$presentation" "$bench_count" || fail "$presentation: benchmark failed"
  kill -TERM "$bridge_pid"
  wait "$bridge_pid"
}

for module in hid hid-generic uhid dummy_hcd usbhid libcomposite usb_f_hid; do
  modprobe "$module" || fail "cannot load module $module"
done
mount -t configfs configfs /sys/kernel/config || fail "cannot mount configfs"

say "kernel $(uname -r), $bench_count identify exchanges each"
timeout 60 "$VM_BENCH" in-process "$bench_count" --in-process || fail "in-process benchmark failed"
bench_path uhid
bench_path gadget
finish PASS
