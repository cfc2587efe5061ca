#!/usr/bin/env bash
# Fetches Debian's amd64 kernel package (without installing it) into a cache
# directory and keeps what the test machine boots: the kernel image and the
# modules named on the command line with everything they depend on, plus a
# modules.dep for them. Prints the prepared directory.
#
#   fetch_kernel.sh CACHE_DIR MODULE...
#
# Exit status 77: no kernel can be had on this machine (apt knows no kernel
# package or cannot download it); the caller skips.
set -euo pipefail

cache_dir="$1"; shift
modules=("$@")
prepared="$cache_dir/kernel"

if [ -f "$prepared/complete" ] && [ "$(cat "$prepared/complete")" = "${modules[*]}" ]; then
  echo "$prepared"
  exit 0
fi

skip() { echo "fetch_kernel: $*" >&2; exit 77; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else return 1; fi; }

kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}
package="$(kernel_package)"
if [ -z "$package" ]; then
  as_root apt-get update -q >&2 || true
  package="$(kernel_package)"
fi
[ -n "$package" ] || skip "apt knows no package linux-image-amd64 (no Debian package lists?)"

work="$(mktemp -d "$cache_dir/fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# apt-get download runs as the user "_apt" where it can; a directory it may
# write avoids its warning.
chmod 0777 "$work"
download() { (cd "$work" && apt-get download -q "$package" >&2); }
if ! download; then
  # Stale package lists name a version the mirror no longer has.
  as_root apt-get update -q >&2 || true
  package="$(kernel_package)"
  [ -n "$package" ] && download || skip "apt-get download of the kernel package failed"
fi
deb="$(ls "$work"/*.deb)"
dpkg-deb -x "$deb" "$work/root" || { echo "fetch_kernel: cannot unpack $deb" >&2; exit 1; }

image="$(ls "$work"/root/boot/vmlinuz-* | head -n 1)"
version="${image##*/vmlinuz-}"
module_root="$work/root/lib/modules/$version"
[ -f "$image" ] && [ -d "$module_root" ] || { echo "fetch_kernel: $deb holds no kernel image or modules" >&2; exit 1; }

# Compressed modules (newer kernels) are unpacked: the guest's busybox
# modprobe then needs no decompressor.
find "$module_root" -name '*.ko.xz' -exec xz -d {} + 2>/dev/null || true
find "$module_root" -name '*.ko.zst' -exec zstd -q -d --rm {} + 2>/dev/null || true
busybox depmod -b "$work/root" "$version" || { echo "fetch_kernel: depmod failed" >&2; exit 1; }

# Closure of the wanted modules over modules.dep (paths relative to module_root).
declare -A wanted=()
for name in "${modules[@]}"; do
  pattern="/${name//[-_]/[-_]}.ko:"
  line="$(grep -E "$pattern" "$module_root/modules.dep" | head -n 1 || true)"
  [ -n "$line" ] || { echo "fetch_kernel: module $name is not in $package" >&2; exit 1; }
  wanted["${line%%:*}"]=1
  for dependency in ${line#*:}; do
    wanted["$dependency"]=1
  done
done

rm -rf "$prepared"
mkdir -p "$prepared/modules/$version"
cp "$image" "$prepared/vmlinuz"
for module in "${!wanted[@]}"; do
  mkdir -p "$prepared/modules/$version/$(dirname "$module")"
  cp "$module_root/$module" "$prepared/modules/$version/$module"
done
for module in "${!wanted[@]}"; do
  grep -E "^$module:" "$module_root/modules.dep"
done > "$prepared/modules/$version/modules.dep"
echo "$version" > "$prepared/version"
echo "$package" > "$prepared/package"
echo "${modules[*]}" > "$prepared/complete"
echo "$prepared"
