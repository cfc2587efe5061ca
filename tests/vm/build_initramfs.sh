#!/usr/bin/env bash
# Packs the test machine's initial RAM file system: a static busybox, the
# guest scripts, the kernel modules prepared by fetch_kernel.sh and the shared
# libraries the given host programs need (the programs themselves stay on
# the host and reach the guest through a read-only 9p share).
#
#   build_initramfs.sh OUTPUT KERNEL_DIR SCRIPT_DIR CONFIG_FILE PROGRAM...
set -euo pipefail

output="$1"; kernel_dir="$2"; script_dir="$3"; config_file="$4"; shift 4
programs=("$@")

busybox="$(command -v busybox || true)"
if [ -z "$busybox" ] || ldd "$busybox" >/dev/null 2>&1; then
  echo "build_initramfs: a statically linked busybox is needed (Debian package busybox-static)" >&2
  exit 1
fi

staging="$(mktemp -d "${output}.staging.XXXXXX")"
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging"/{bin,dev,proc,sys,tmp,run,vm,etc} "$staging/lib/modules"

cp "$busybox" "$staging/bin/busybox"
for applet in $("$busybox" --list); do
  [ "$applet" = busybox ] || ln -s busybox "$staging/bin/$applet"
done

install -m 0755 "$script_dir/guest_init.sh" "$staging/init"
install -m 0644 "$script_dir/guest_scenario.sh" "$script_dir/guest_bench.sh" "$staging/vm/"
install -m 0644 "$config_file" "$staging/vm/config.sh"
cp -r "$kernel_dir/modules/." "$staging/lib/modules/"

# Shared libraries, at the paths the programs' loader looks for them.
copy_library() {
  local library="$1"
  [ -e "$staging$library" ] && return 0
  mkdir -p "$staging$(dirname "$library")"
  cp -L "$library" "$staging$library"
}
for program in "${programs[@]}"; do
  [ -x "$program" ] || { echo "build_initramfs: $program is not an executable" >&2; exit 1; }
  while read -r library; do
    copy_library "$library"
  done < <(ldd "$program" | awk '/=> \// { print $3 } /^[[:space:]]*\/[^ ]+ \(0x/ { print $1 }')
done

(cd "$staging" && find . -print0 | cpio --null --create --format=newc --owner=0:0 --quiet) > "$output.part"
mv "$output.part" "$output"
