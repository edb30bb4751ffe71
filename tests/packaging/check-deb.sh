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
for path in /usr/bin/kronodex /usr/lib/kronodex/kronodex /usr/lib/kronodex/VER.DLL \
            /usr/lib/kronodex/LZExpand.DLL /usr/share/applications/kronodex.desktop \
            /usr/share/icons/hicolor/48x48/apps/kronodex.png \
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

if command -v lintian > /dev/null; then
  lintian --fail-on error --suppress-tags maintscript-calls-ldconfig "$deb" || status=1
else
  echo "lintian is not installed: its check was left out"
fi
exit $status
