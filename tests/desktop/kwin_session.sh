#!/usr/bin/env bash
# Runs a command in a headless KDE Plasma-like Wayland session of its own: a private
# runtime folder and session bus, kwin_wayland --virtual (which holds kglobalaccel), and the
# KDE desktop portal started by the bus on demand. FAKEINPUT names our fake-input client,
# which KWin lets in from a .desktop file present before it starts. Exits 77 (skipped) only
# when a part of the session is not installed (the Qt 5 Wayland plugin among them: the KDE
# portal backend is a Qt 5 program and dies silently without it). Everything the session started is ended.
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  for part in /usr/bin/kwin_wayland /usr/libexec/xdg-desktop-portal \
              /usr/lib/*/libexec/xdg-desktop-portal-kde /usr/bin/dbus-run-session /usr/bin/zenity \
              /usr/lib/*/qt5/plugins/platforms/libqwayland-generic.so; do
    [ -e "$part" ] || { echo "kwin_session: $part is not installed" >&2; exit 77; }
  done
  runtime=$(mktemp -d /tmp/zelto-kwin.XXXXXX)
  chmod 700 "$runtime"
  trap 'rm -rf "$runtime"' EXIT
  # The bus starts the portal and its backend with its own environment: set it first.
  export XDG_RUNTIME_DIR=$runtime XDG_DATA_HOME=$runtime/data XDG_CONFIG_HOME=$runtime/config
  export XDG_CACHE_HOME=$runtime/cache XDG_STATE_HOME=$runtime/state
  # KWIN_SESSION_DESKTOP=GNOME: no backend then serves GlobalShortcuts (the KDE one does
  # only on KDE), as on desktops that do not offer it.
  export XDG_CURRENT_DESKTOP=${KWIN_SESSION_DESKTOP:-KDE} KDE_FULL_SESSION=true XDG_SESSION_TYPE=wayland
  export WAYLAND_DISPLAY=zelto-wayland QT_QPA_PLATFORM=wayland BROWSER=$runtime/browser
  unset DISPLAY
  status=0
  dbus-run-session -- "$0" --inside "$@" || status=$?
  exit $status
fi
shift

. "$(dirname "$0")/portal_bus.sh"
pids=()
end_session() {
  # The compositor first: its clients and the services go down with less to talk to.
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  end_bus_services
}
trap end_session EXIT

mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
# KWIN_SESSION_SHORTCUTS: a kglobalshortcutsrc of the desktop's own bindings, read at start.
[ -z "${KWIN_SESSION_SHORTCUTS:-}" ] || cp "$KWIN_SESSION_SHORTCUTS" "$XDG_CONFIG_HOME/kglobalshortcutsrc"
# What the desktop opens in a browser (BROWSER) is noted, not opened: the KDE portal would
# open the desktop's shortcut settings there, which without System Settings means a browser
# taking the focus. A run that opened anything fails.
printf '#!/bin/sh\necho "$*" >>"$XDG_RUNTIME_DIR/opened"\n' >"$BROWSER"
chmod +x "$BROWSER"
if [ -n "${FAKEINPUT:-}" ]; then
  printf '[Desktop Entry]\nType=Application\nName=Zelto test keys\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' \
    "$FAKEINPUT" >"$XDG_DATA_HOME/applications/zelto-fakeinput.desktop"
fi

# /usr/bin/kwin_wayland carries a file capability this kind of sandbox refuses to honour;
# a copy has none.
cp /usr/bin/kwin_wayland "$XDG_RUNTIME_DIR/kwin_wayland"
"$XDG_RUNTIME_DIR/kwin_wayland" --virtual --socket "$WAYLAND_DISPLAY" --width 1280 --height 800 \
  --no-lockscreen >"$XDG_RUNTIME_DIR/kwin.log" 2>&1 &
pids+=($!)
for _ in $(seq 400); do
  [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && bus_has_name org.kde.kglobalaccel && break
  sleep 0.025
done
if ! [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
  echo "kwin_session: KWin did not start" >&2
  cat "$XDG_RUNTIME_DIR/kwin.log" >&2
  exit 1
fi

status=0
"$@" || status=$?
if [ -s "$XDG_RUNTIME_DIR/opened" ]; then
  echo "kwin_session: the desktop opened $(tr '\n' ' ' <"$XDG_RUNTIME_DIR/opened")" >&2
  status=1
fi
[ $status = 0 ] || { echo "--- kwin log" >&2; tail -20 "$XDG_RUNTIME_DIR/kwin.log" >&2; }
exit $status
