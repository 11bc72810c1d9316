#!/usr/bin/env bash
# Zelto.exe as a user meets it on the desktop, under Wine (inside tests/windows/run, whose
# prefix, display and XEmbed tray it uses), seen from the X server: its icon docked in the
# tray, closing into the tray, the lookup key from notepad bringing the window to the front,
# a second start showing the running copy with its word and no second icon, and the key
# Zelto's while it runs, free for another program once it has ended. What the search box
# holds is read by copying it. The icon's clicks are not tried: in a prefix made afresh,
# Wine's explorer docks it blank and passes it no clicks.
#   desktop.sh BUILD
set -euo pipefail
bin=$1/bin
trap 'wineserver --kill 2>/dev/null || true' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

wait_for() { # command...: true once it succeeds, within 30 s
  for _ in $(seq 150); do "$@" && return 0; sleep 0.2; done
  return 1
}
zelto_window() { xdotool search --onlyvisible --name '^Zelto$' 2>/dev/null | head -n1; }
shown() { [ -n "$(zelto_window)" ]; }
hidden() { [ -z "$(zelto_window)" ]; }
active() { # window
  [ "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/.*# //')" = "$(printf '0x%x' "$1")" ]
}
in_front() { local w; w=$(zelto_window) && [ -n "$w" ] && active "$w"; }
# Wine's tray icons, each an explorer.exe window embedded in the tray.
tray_windows() {
  xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { inside = 1; next }
    inside && /^        0x/ { inside = 0 } inside && /"explorer.exe"/ { print $1 }'
}
tray_icons() { tray_windows | wc -l; }
# Whether the search box holds this word: after a lookup it has the focus, its text all
# selected, and copies it.
box_holds() { # word
  xdotool key ctrl+c
  for _ in $(seq 50); do
    [ "$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
holds_key() { # pid: the key holder still runs, its window shown
  kill -0 "$1" 2>/dev/null && xdotool search --onlyvisible --name '^Zelto test controls$' >/dev/null
}

cd "$bin"
wine Zelto.exe >/dev/null 2>&1 &
zelto=$!
wait_for shown || fail "Zelto's window did not show"
wait_for in_front || fail "Zelto did not start in front"
wait_for test "$(tray_icons)" = 1 || fail "$(tray_icons) tray icons, not one"

# The lookup key in notepad: the word in Zelto, Zelto in front.
wine notepad >/dev/null 2>&1 &
notepad=$!
wait_for active "$(xdotool search --sync --onlyvisible --name 'Notepad' | head -n1)" ||
  fail "notepad did not come to the front"
xdotool type --delay 30 Apple
xdotool key alt+shift+F9
wait_for in_front || fail "the lookup key did not bring Zelto to the front"
box_holds apple || fail "the lookup key in notepad did not find apple"

# Started again with a word while in the tray: the running copy shows it, nothing more.
wmctrl -c Zelto
wait_for hidden || fail "closing did not hide the window"
kill -0 $zelto || fail "closing ended Zelto"
[ "$(tray_icons)" = 1 ] || fail "closed: $(tray_icons) tray icons"
timeout 60 wine Zelto.exe water >/dev/null 2>&1 || fail "the second start did not end with status 0"
wait_for in_front || fail "the second start did not show the running copy"
[ "$(xdotool search --onlyvisible --name '^Zelto$' | wc -l)" = 1 ] || fail "two windows"
[ "$(tray_icons)" = 1 ] || fail "a second start left $(tray_icons) tray icons"
box_holds water || fail "the second start's word was not looked up"

# While Zelto runs the key is its own; once it has ended, another program can have it.
wine zelto-test-controls.exe hotkey >/dev/null 2>&1 &
refused=$!
wait "$refused" && fail "another program had the key while Zelto ran"
kill $zelto
wait $zelto || true
wine zelto-test-controls.exe hotkey >/dev/null 2>&1 &
holder=$!
wait_for holds_key $holder || fail "the key was not free after Zelto ended"
kill $holder $notepad 2>/dev/null || true
echo "desktop: tray, lookup key, second start and the key as expected"
