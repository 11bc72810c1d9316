#!/usr/bin/env bash
# Runs a command beside the real xdg-desktop-portal whose only backend is our test backend
# (portal_backend.py), on the session bus already set up (scripts/with-display). With
# --no-backend the portal is left to the bus to start as a desktop would, without any
# GlobalShortcuts backend. Either way, every service the bus started is ended afterwards:
# left running, they keep ctest's output pipes open and the run never finishes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
backend=1
if [ "${1:-}" = "--no-backend" ]; then backend=0; shift; fi

. "$here/portal_bus.sh"
wait_name() {
  for _ in $(seq 200); do bus_has_name "$1" && return 0; sleep 0.025; done
  echo "portal_session: $1 did not appear on the bus" >&2
  return 1
}
trap end_bus_services EXIT

if [ $backend = 1 ]; then
  portals="$XDG_RUNTIME_DIR/portals"
  mkdir -p "$portals"
  printf '[portal]\nDBusName=org.zelto.TestPortal\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts\nUseIn=zeltotest\n' \
    >"$portals/zeltotest.portal"
  /usr/bin/python3 "$here/portal_backend.py" >/dev/null &
  wait_name org.zelto.TestPortal
  XDG_DESKTOP_PORTAL_DIR=$portals XDG_CURRENT_DESKTOP=zeltotest \
    /usr/libexec/xdg-desktop-portal -r >"$XDG_RUNTIME_DIR/portal.log" 2>&1 &
  wait_name org.freedesktop.portal.Desktop
fi

status=0
"$@" || status=$?
exit $status
