#pragma once

#include <optional>

// The process of the window that the window manager calls active (_NET_ACTIVE_WINDOW and
// that window's _NET_WM_PID), where the X server tells; none on Wayland, without such a
// window manager, or for a window that names no process.
std::optional<unsigned> ActiveWindowProcess();
