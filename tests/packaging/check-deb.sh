#!/usr/bin/env bash
# check-deb.sh BUILD: makes the .deb of BUILD in a scratch folder and checks it.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" > "$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$scratch/contents"

status=0
for size in 16 22 24 32 48 64 128 256; do
  grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/kronodex.png" "$scratch/contents" ||
    { echo "missing: the ${size}x${size} icon"; status=1; }
done
for path in /usr/bin/kronodex /usr/lib/kronodex/kronodex /usr/lib/kronodex/VER.DLL \
            /usr/lib/kronodex/LZExpand.DLL /usr/share/applications/kronodex.desktop \
            /usr/share/icons/hicolor/scalable/apps/kronodex.svg \
            /usr/share/man/man1/kronodex.1.gz /usr/share/man/man1/kronodex-setup.1.gz \
            /usr/share/man/man1/kronodex-menu.1.gz \
            /usr/share/doc/kronodex/copyright /usr/lib/kronodex/disk/setup \
            /usr/lib/kronodex/disk/SETUP.INF; do
  grep -qx "$path" "$scratch/contents" || { echo "missing: $path"; status=1; }
done

# Unpacked into a scratch root: the link leads to the meter, whose own
# directory holds the version library its About box loads; the entry is valid.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
[ "$(readlink -f "$root/usr/bin/kronodex")" = "$root/usr/lib/kronodex/kronodex" ] ||
  { echo "/usr/bin/kronodex does not lead to /usr/lib/kronodex/kronodex"; status=1; }
desktop-file-validate "$root/usr/share/applications/kronodex.desktop" || status=1
zcat "$root/usr/share/man/man1/kronodex.1.gz" | grep -q '^\.SH SETTINGS' ||
  { echo "the manual page lacks its settings"; status=1; }

# The manual pages format without a warning.
for page in kronodex.1 kronodex-setup.1; do
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$page: $warnings"; status=1; }
done

# The licence, in the machine-readable form, says what users may do.
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/kronodex/copyright" &&
  grep -qx 'License: Expat' "$root/usr/share/doc/kronodex/copyright" ||
  { echo "the copyright file does not name the MIT (Expat) licence"; status=1; }

if command -v lintian > /dev/null; then
  lintian --fail-on warning "$deb" || status=1
else
  echo "lintian is not installed: its check was left out"
fi
exit $status
