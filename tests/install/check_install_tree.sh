#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR under an unusual prefix: the layout, the symlink,
# the permissions, and the desktop files as the validators and man see them.
#   check_install_tree.sh BUILD_DIR
set -euo pipefail
build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
prefix=/opt/zelto-test
# A group-writable umask must not reach the installed folders.
(umask 002 && DESTDIR=$dest cmake --install "$build" --prefix "$prefix" >/dev/null)
root=$dest$prefix
app=io.github.zelto.Zelto
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Nothing outside the prefix.
outside=$(find "$dest" ! -type d ! -path "$root/*")
[ -z "$outside" ] || fail "installed outside the prefix: $outside"
loose=$(find "$dest" -mindepth 1 -type d ! -perm 0755)
[ -z "$loose" ] || fail "folders not 0755: $loose"

# path  mode (octal; "link" for a symlink)
while read -r path mode; do
  file=$root/$path
  if [ "$mode" = link ]; then
    [ -L "$file" ] || { fail "$path: not a symlink"; continue; }
  elif [ ! -f "$file" ] || [ -L "$file" ]; then
    fail "$path: missing"
    continue
  else
    actual=$(stat -c %a "$file")
    [ "$actual" = "$mode" ] || fail "$path: mode $actual, expected $mode"
  fi
done <<EOF
lib/zelto/zelto 755
lib/zelto/Zelto.Mdb 644
bin/zelto link
bin/zelto-mkdict 755
share/applications/$app.desktop 644
share/metainfo/$app.metainfo.xml 644
share/icons/hicolor/scalable/apps/$app.svg 644
share/man/man1/zelto.1.gz 644
share/man/man1/zelto-mkdict.1.gz 644
share/doc/zelto/copyright 644
share/doc/zelto/changelog.gz 644
EOF

# Only the two programs are executable.
executables=$(cd "$root" && find . -type f -perm /111 | sort | tr '\n' ' ')
[ "$executables" = "./bin/zelto-mkdict ./lib/zelto/zelto " ] || fail "executables: $executables"

# The link is relative, so it holds under any prefix and inside DESTDIR.
link=$(readlink "$root/bin/zelto")
[ "$link" = ../lib/zelto/zelto ] || fail "bin/zelto -> $link"
[ "$(readlink -f "$root/bin/zelto")" = "$(readlink -f "$root/lib/zelto/zelto")" ] ||
  fail "bin/zelto does not lead to lib/zelto/zelto"

# The dictionary beside the program is the demo dictionary the build made.
cmp -s "$root/lib/zelto/Zelto.Mdb" "$build/bin/Zelto.Mdb" || fail "Zelto.Mdb is not the demo dictionary"

# Each fixed-size icon is a PNG of its folder's size.
for size in 16 22 24 32 48 64 128 256; do
  icon=$root/share/icons/hicolor/${size}x${size}/apps/$app.png
  actual=$(identify -format '%m %wx%h' "$icon" 2>/dev/null) || actual=missing
  [ "$actual" = "PNG ${size}x${size}" ] || fail "$icon: $actual"
done

desktop-file-validate "$root/share/applications/$app.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/share/metainfo/$app.metainfo.xml" || fail "appstreamcli validate"
# The tree check also finds the desktop entry the metainfo launches.
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
icon=$(sed -n 's/^Icon=//p' "$root/share/applications/$app.desktop")
[ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "desktop entry: no icon $icon"

# The man pages render without a single troff warning.
for page in zelto zelto-mkdict; do
  file=$root/share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  LC_ALL=C.UTF-8 man -l "$file" 2>/dev/null | grep -q "^NAME" || fail "$page.1 does not render"
done

exit $((failures > 0))
