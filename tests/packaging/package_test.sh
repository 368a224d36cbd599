#!/usr/bin/env bash
# Builds the Debian package and checks what a user's machine gets from it: the file name and the
# version, the dependencies that dpkg-shlibdeps found, the desktop entry, the icon at every size,
# and a lintian run without errors.
#
#   package_test.sh CPACK_CONFIG VERSION ICON_SIZES
#
# Exits 77 (skipped) when the Debian tools are not installed.
set -euo pipefail

config=$1
version=$2
read -r -a sizes <<<"$3"
if ((${#sizes[@]} == 0)); then
  echo "FAIL: no icon sizes given"
  exit 1
fi

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate file; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (tools/setup installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! cpack --config "$config" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack did not build the package"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb="$work/out/quorlin_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
  ls "$work/out"
  echo "FAIL: no package named $(basename "$deb")"
  exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorlin ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# The libraries the binary links, as dpkg-shlibdeps names them, and the platform plugins that Qt
# loads at run time.
names=$(sed -e 's/ *([^)]*)//g' -e 's/, */\n/g' <<<"$depends")
for dep in libqt6core6 libqt6widgets6 libc6 libstdc++6 qt6-qpa-plugins; do
  grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done

dpkg-deb -x "$deb" "$work/root"
share="$work/root/usr/share"
[ -x "$work/root/usr/bin/quorlin" ] || fail "no executable usr/bin/quorlin"

desktop="$share/applications/quorlin.desktop"
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
  for line in "Name=Quorlin" "Exec=quorlin %F" "MimeType=inode/directory;" "Icon=quorlin" "Categories=Utility;" \
    "Type=Application" "X-Quorlin-Version=$version"; do
    grep -qxF "$line" "$desktop" || fail "the desktop entry lacks $line"
  done
  grep -q '^Comment=.' "$desktop" || fail "the desktop entry has no Comment"
else
  fail "no usr/share/applications/quorlin.desktop"
fi

svg="$share/icons/hicolor/scalable/apps/quorlin.svg"
file -b "$svg" | grep -q SVG || fail "no SVG icon at ${svg#"$work/root"}"
for size in "${sizes[@]}"; do
  png="$share/icons/hicolor/${size}x${size}/apps/quorlin.png"
  if [ -f "$png" ]; then
    file -b "$png" | grep -q "PNG image data, $size x $size," ||
      fail "${png#"$work/root"} is $(file -b "$png")"
  else
    fail "no icon ${png#"$work/root"}"
  fi
done

# Lintian refuses nothing that is only a warning; errors fail, warnings are shown.
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
grep -v '^running with root privileges' "$work/lintian.log" || true
if grep -q '^E: ' "$work/lintian.log"; then
  fail "lintian reports errors"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package $(basename "$deb") passed every check"
