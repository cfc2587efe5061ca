#!/bin/sh
# First process of the test machine: mounts what the scenario needs, makes
# the host's source and build trees visible (read-only 9p), runs the scenario
# or the benchmark and powers off. The host reads the "VM-RESULT:" line.
export PATH=/bin
export HOME=/tmp TMPDIR=/tmp

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run

finish() {
  echo "VM-RESULT: $*"
  sync
  poweroff -f
  sleep 5
}

. /vm/config.sh

for module in virtio_pci 9pnet_virtio 9p; do
  modprobe "$module" || finish "FAIL cannot load module $module"
done
share_options=trans=virtio,version=9p2000.L,ro,msize=262144,cache=loose
mkdir -p "$VM_SOURCE_DIR"
mount -t 9p -o "$share_options" pssource "$VM_SOURCE_DIR" || finish "FAIL cannot mount the source share"
mkdir -p "$VM_BUILD_DIR" 2>/dev/null
mount -t 9p -o "$share_options" psbuild "$VM_BUILD_DIR" || finish "FAIL cannot mount the build share"

case "$VM_MODE" in
  bench) . /vm/guest_bench.sh ;;
  *) . /vm/guest_scenario.sh ;;
esac
# The scenario calls finish itself; reaching this line is a fault of its own.
finish "FAIL the guest scenario ended without a result"
