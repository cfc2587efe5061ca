#!/usr/bin/env bash
# Boots Debian's kernel under qemu (software emulation) with a busybox RAM file
# system, shares the source and build trees read-only, and runs the guest
# scenario (or the benchmark) against the simulated adapter presented as a
# real HID device. Passes when the guest prints "VM-RESULT: PASS" in time.
#
#   run_vm.sh --mode test|bench --source DIR --build DIR [--timeout SECONDS]
#             --bridge PROGRAM --probe PROGRAM [--hotplug PROGRAM]
#             [--bench PROGRAM] [--cli PROGRAM] [--firmware FILE]
#
# Exit status: 0 pass, 1 fail, 77 the machine cannot run the test machine at
# all (no qemu, no kernel to be had); the reason is printed.
set -euo pipefail

script_dir="$(cd "$(dirname "$0")" && pwd)"
mode=test timeout=150 source_dir= build_dir=
declare -A program=()
while [ $# -gt 0 ]; do
  case "$1" in
    --mode) mode="$2" ;;
    --source) source_dir="$2" ;;
    --build) build_dir="$2" ;;
    --timeout) timeout="$2" ;;
    --bridge|--probe|--hotplug|--bench|--cli|--firmware) program["${1#--}"]="$(realpath "$2")" ;;
    *) echo "run_vm: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ -n "$source_dir" ] && [ -n "$build_dir" ] || { echo "run_vm: --source and --build are needed" >&2; exit 2; }
source_dir="$(realpath "$source_dir")"
build_dir="$(realpath "$build_dir")"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v qemu-system-x86_64 >/dev/null || skip "qemu-system-x86_64 is not installed (Debian package qemu-system-x86; ./scripts/install-deps --vm)"

work_dir="$build_dir/vm-work/$mode"
cache_dir="$build_dir/vm-cache"
mkdir -p "$work_dir" "$cache_dir"

modules=(virtio_pci 9pnet_virtio 9p hid hid-generic uhid usbhid dummy_hcd libcomposite usb_f_hid configfs)
set +e
kernel_dir="$("$script_dir/fetch_kernel.sh" "$cache_dir" "${modules[@]}")"
status=$?
set -e
[ $status -eq 77 ] && skip "no Debian kernel could be fetched"
[ $status -eq 0 ] || { echo "run_vm: preparing the kernel failed" >&2; exit 1; }

config="$work_dir/config.sh"
{
  echo "VM_MODE='$mode'"
  echo "VM_SOURCE_DIR='$source_dir'"
  echo "VM_BUILD_DIR='$build_dir'"
  echo "VM_KERNEL_PACKAGE='$(cat "$kernel_dir/package")'"
  for name in bridge probe hotplug bench cli firmware; do
    echo "VM_${name^^}='${program[$name]:-}'"
  done
} > "$config"
executables=()
for name in bridge probe hotplug bench cli; do
  [ -n "${program[$name]:-}" ] && executables+=("${program[$name]}")
done
"$script_dir/build_initramfs.sh" "$work_dir/initramfs.cpio" "$kernel_dir" "$script_dir" "$config" "${executables[@]}"

console="$work_dir/console.log"
echo "run_vm: booting $(cat "$kernel_dir/package") under qemu (TCG), time-out ${timeout} s"
started=$SECONDS
set +e
# KVM guests hang on this kind of host: software emulation only.
timeout -k 5 "$timeout" qemu-system-x86_64 \
  -accel tcg -m 512M -smp 1 \
  -nodefaults -no-reboot -display none -monitor none -serial stdio \
  -kernel "$kernel_dir/vmlinuz" -initrd "$work_dir/initramfs.cpio" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 tsc=reliable" \
  -virtfs "local,path=$source_dir,mount_tag=pssource,security_model=none,readonly=on" \
  -virtfs "local,path=$build_dir,mount_tag=psbuild,security_model=none,readonly=on" \
  < /dev/null > "$console" 2>&1
qemu_status=$?
set -e
elapsed=$((SECONDS - started))
# Console lines come with CR LF from the serial port.
tr -d '\r' < "$console"
echo "run_vm: the test machine ran ${elapsed} s"

result="$(tr -d '\r' < "$console" | grep -a '^VM-RESULT: ' | tail -n 1 || true)"
if [ $qemu_status -eq 124 ] || [ $qemu_status -eq 137 ]; then
  echo "run_vm: FAIL: the test machine did not finish within ${timeout} s"
  exit 1
fi
case "$result" in
  "VM-RESULT: PASS"*) echo "run_vm: PASS"; exit 0 ;;
  "") echo "run_vm: FAIL: the test machine printed no result (qemu exit status $qemu_status)"; exit 1 ;;
  *) echo "run_vm: ${result#VM-RESULT: }"; exit 1 ;;
esac
