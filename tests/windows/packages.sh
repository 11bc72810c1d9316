#!/usr/bin/env bash
# The Windows packages as a user meets them, under Wine (run inside tests/windows/run, whose
# prefix and display it uses): the portable zip unpacked and started shows the demo, and a
# typed search finds its entry (copied out through the list's menu, read from the X
# clipboard Wine shares); the installer run silently installs into the user's programs
# folder with a Start-menu entry and an uninstaller, which removes all of it again.
#   packages.sh BUILD
set -euo pipefail
build=$1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/Zelto-$version-win32.zip
installer=$build/Zelto-$version-win32-setup.exe
work=$(mktemp -d)
trap 'wineserver --kill 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

window_named() { # name: the window's id once it shows
  for _ in $(seq 150); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 && return 0
    sleep 0.2
  done
  return 1
}

# The zip: Zelto.exe with everything it needs beside it.
(cd "$work" && cmake -E tar xf "$zip")
for file in Zelto.exe Zelto.Mdb Qt6Core.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
  licenses/zelto/COPYING; do
  [ -f "$work/Zelto/$file" ] || fail "zip: no $file"
done
(cd "$work/Zelto" && wine Zelto.exe >"$work/zelto.log" 2>&1 &)
window=$(window_named Zelto) || fail "zip: Zelto's window did not show"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 1
xdotool type --delay 40 water
xdotool key Return Tab Menu
sleep 0.5
xdotool key Down Return
copied=""
for _ in $(seq 50); do
  copied=$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true)
  [ -n "$copied" ] && break
  sleep 0.1
done
case $copied in
  "water"$'\n'"water /"*) ;;
  *) fail "zip: the search for water copied '$copied'" ;;
esac
wineserver --kill
wineserver --wait

# The installer, silently, for this user alone.
user=$(id -un)
programs=$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/Zelto
link=$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/Zelto.lnk
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelto'
wine "$installer" /S
wineserver --wait
for file in Zelto.exe Zelto.Mdb Qt6Core.dll platforms/qwindows.dll Uninstall.exe; do
  [ -f "$programs/$file" ] || fail "installer: no $file in $programs"
done
[ -f "$link" ] || fail "installer: no Start-menu entry"
wine reg query "$key" /v UninstallString >/dev/null 2>&1 || fail "installer: no uninstall entry"

# The uninstaller runs a copy of itself from the temporary folder; its end is awaited with
# Wine's.
wine "$programs/Uninstall.exe" /S
wineserver --wait
[ ! -e "$programs" ] || fail "uninstaller left $(cd "$programs" && find . | head -5)"
[ ! -e "$link" ] || fail "uninstaller left the Start-menu entry"
! wine reg query "$key" >/dev/null 2>&1 || fail "uninstaller left the uninstall entry"
echo "packages: zip and installer as expected"
