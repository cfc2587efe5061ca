#!/usr/bin/env bash
# Fetches Debian's arduino-core-avr package (without installing it) into a
# cache directory and unpacks its boot loader images (Intel HEX) there.
# Prints the directory that holds the *.hex files.
#
#   fetch_hex_images.sh CACHE_DIR
#
# Exit status 77: the package cannot be had on this machine (no package lists,
# no mirror); the caller skips and prints the reason given on stderr.
set -euo pipefail

cache_dir="$1"
package=arduino-core-avr
images="$cache_dir/$package/usr/share/arduino/hardware/arduino/avr/bootloaders"

if [ -f "$cache_dir/$package.complete" ] && [ -d "$images" ]; then
  echo "$images"
  exit 0
fi

skip() { echo "fetch_hex_images: $*" >&2; exit 77; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo -n "$@"; else return 1; fi; }

mkdir -p "$cache_dir"
work="$(mktemp -d "$cache_dir/fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# apt-get download runs as the user "_apt" where it can; a directory it may
# write avoids its warning.
chmod 0777 "$work"
download() { (cd "$work" && apt-get download -q "$package" >&2); }
if ! download; then
  # Stale or missing package lists.
  as_root apt-get update -q >&2 || true
  download || skip "apt-get download $package failed (no Debian mirror or package lists)"
fi
deb="$(ls "$work"/*.deb)"
rm -rf "${cache_dir:?}/$package"
dpkg-deb -x "$deb" "$cache_dir/$package" || { echo "fetch_hex_images: cannot unpack $deb" >&2; exit 1; }
[ -d "$images" ] || { echo "fetch_hex_images: $deb holds no $images" >&2; exit 1; }
touch "$cache_dir/$package.complete"
echo "$images"
