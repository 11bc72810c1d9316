# Sourced by the portal test sessions: helpers for the session bus they run on.

bus_has_name() {
  [ "$(busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
       NameHasOwner s "$1" 2>/dev/null)" = "b true" ]
}

# Ends every service the bus started (portal, its backends, document portal, permission
# store, accessibility bus): left running they keep ctest's output pipes open, and the run
# never finishes. Services still going down may start others, hence the rounds.
end_bus_services() {
  local daemon peers
  daemon=$(busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus \
             GetConnectionUnixProcessID s org.freedesktop.DBus 2>/dev/null | awk '{print $2}')
  for _ in 1 2 3; do
    peers=$(busctl --user list --no-pager --no-legend 2>/dev/null |
              awk -v self=$$ -v daemon="${daemon:-}" \
                '$2 ~ /^[0-9]+$/ && $2 != self && $2 != daemon && $3 != "busctl" {print $2}' | sort -u)
    [ -n "$peers" ] || break
    kill $peers 2>/dev/null || true
    sleep 0.1
  done
  fusermount3 -u "$XDG_RUNTIME_DIR/doc" 2>/dev/null || true
}
